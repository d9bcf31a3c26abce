/*
 * Builds a complete HTTP/1.1 answer, from status line to body, as one string that a caller can
 * write straight to the connection without going through the HTTP library.
 */
#include "server/refusal_text.hpp"

namespace ifc_sidecar {

namespace {

const char* reason_phrase(int status) {
    switch (status) {
        case 400:
            return "Bad Request";
        case 408:
            return "Request Timeout";
        case 413:
            return "Payload Too Large";
        case 415:
            return "Unsupported Media Type";
        case 431:
            return "Request Header Fields Too Large";
        case 503:
            return "Service Unavailable";
        default:
            return "Error";
    }
}

}  // namespace

std::string plain_text_answer(int status, std::string_view text) {
    // The length counts bytes, not characters: an accented letter of the Spanish texts takes two
    // in UTF-8.
    std::string answer =
        "HTTP/1.1 " + std::to_string(status) + " " + reason_phrase(status) +
        "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(text.size()) +
        "\r\nConnection: close\r\n\r\n";
    answer.append(text);
    return answer;
}

}  // namespace ifc_sidecar
