#include "server/request_guard.hpp"

#include <httplib.h>
#include <algorithm>
#include <charconv>
#include <cstdio>

#include "server/refusal_text.hpp"
#include "server/request_head.hpp"

namespace ifc_sidecar {

namespace {

// The names the engine answers to: the address it listens on, and "localhost", which browsers
// resolve to the loopback address themselves and never through DNS.
bool is_own_authority(std::string_view authority, int port) {
    const std::string suffix = ":" + std::to_string(port);
    if (!authority.ends_with(suffix)) return false;
    authority.remove_suffix(suffix.size());
    return authority == "127.0.0.1" || equals_ignoring_case(authority, "localhost");
}

bool is_own_origin(std::string_view origin, int port) {
    constexpr std::string_view scheme = "http://";
    if (origin.size() < scheme.size() || !equals_ignoring_case(origin.substr(0, scheme.size()), scheme))
        return false;
    return is_own_authority(origin.substr(scheme.size()), port);
}

}  // namespace

std::optional<RequestRefusal> refuse_request(const RequestHead& head, int port, std::size_t max_body_bytes) {
    constexpr const char* kNotForYou =
        "Solicitud rechazada: este servicio solo atiende a las páginas de Tarvela Desktop.";
    if (!is_own_authority(head.host, port))
        return RequestRefusal{
            403,
            head.host.empty() ? "no Host header" : "Host " + std::string(head.host) + " is not the engine",
            kNotForYou};
    // Reads change nothing, and a foreign page cannot read their answers (no CORS header), so
    // only the other methods need the caller's origin.
    if (head.method == "GET" || head.method == "HEAD") return std::nullopt;
    // Tools and scripts that are not browsers send no Origin; browsers always send one here.
    if (head.origin && !is_own_origin(*head.origin, port))
        return RequestRefusal{403, "cross-origin request from " + std::string(*head.origin), kNotForYou};
    if (head.has_transfer_encoding || !head.content_length)
        return RequestRefusal{411, "a body without Content-Length",
                              "Solicitud rechazada: falta la longitud del contenido."};
    std::size_t length = 0;
    const auto text = *head.content_length;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
    if (error != std::errc() || end != text.data() + text.size())
        return RequestRefusal{400, "Content-Length " + std::string(text) + " is not a length",
                              "Solicitud no válida"};
    if (length > max_body_bytes)
        return RequestRefusal{413, "a body of " + std::string(text) + " bytes", std::string(kTooLargeText)};
    return std::nullopt;
}

void install_request_guard(httplib::Server& server, int port, std::size_t max_body_bytes) {
    server.set_pre_routing_handler([port, max_body_bytes](const httplib::Request& req,
                                                          httplib::Response& res) {
        const std::string host = req.get_header_value("Host");
        const std::string origin = req.get_header_value("Origin");
        const std::string length = req.get_header_value("Content-Length");
        RequestHead head{req.method, host, std::nullopt, std::nullopt, req.has_header("Transfer-Encoding")};
        if (req.has_header("Origin")) head.origin = origin;
        if (req.has_header("Content-Length")) head.content_length = length;
        const auto refusal = refuse_request(head, port, max_body_bytes);
        if (!refusal) return httplib::Server::HandlerResponse::Unhandled;
        std::fprintf(stderr, "ifc-sidecar: refused %s %s: %s\n", req.method.c_str(), req.path.c_str(),
                     refusal->reason.c_str());
        res.status = refusal->status;
        res.set_content(refusal->text, "text/plain; charset=utf-8");
        // The body of a refused request is never read; the connection cannot carry another.
        res.set_header("Connection", "close");
        return httplib::Server::HandlerResponse::Handled;
    });
}

}  // namespace ifc_sidecar
