#include "http_client.hpp"

#include <curl/curl.h>

#include <charconv>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "shell/c_handle.hpp"

namespace shell::facilities::updater {
namespace {

using CurlEasy = CHandle<CURL, curl_easy_cleanup>;
using CurlList = CHandle<curl_slist, curl_slist_free_all>;

// curl_global_init must not race with itself, and requests may come from several threads;
// call_once lets the first do the work while the others wait for it.
void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// Folds ASCII letters only, independent of the locale, which is enough for header names:
// "Content-Length" equals "content-length".
bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Passed to the callbacks as a plain pointer, so it has to outlive curl_easy_perform. The chunk
// handler is borrowed from http_get's caller, not copied.
struct Transfer {
    CURL* handle = nullptr;
    const HttpChunkHandler* on_chunk = nullptr;
    HttpResponseInfo info;
    bool aborted = false;
};

// Header lines of every response pass here, redirects included; each status line starts anew.
size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    if (line.substr(0, 5) == "HTTP/") {
        // A redirect's length must not be taken for that of the response that follows it.
        transfer.info.content_length.reset();
        return size * count;
    }
    const auto colon = line.find(':');
    if (colon != std::string_view::npos && iequals(trim(line.substr(0, colon)), "content-length")) {
        const auto value = trim(line.substr(colon + 1));
        std::uint64_t length = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
        // The whole value has to be a number: "1200" is kept, while "12ab", "-5" or a value too
        // big for 64 bits leaves the length absent.
        if (ec == std::errc{} && end == value.data() + value.size() && !value.empty())
            transfer.info.content_length = length;
        else
            transfer.info.content_length.reset();
    }
    return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    // The status is read here, before the handler is called, because the handler decides by it
    // whether to accept the chunk.
    curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &transfer.info.status);
    const std::span<const std::uint8_t> chunk(reinterpret_cast<const std::uint8_t*>(data), size * count);
    if (!(*transfer.on_chunk)(transfer.info, chunk)) {
        transfer.aborted = true;
        // Taking fewer bytes than offered makes curl end the transfer with a write error; the
        // aborted flag tells this apart from a real failure.
        return 0;
    }
    return size * count;
}

// The standard variables for another trust store; curl's own tool reads the same ones.
const char* ca_bundle_from_environment() {
    // The first variable that is set and not empty wins, so CURL_CA_BUNDLE goes before
    // SSL_CERT_FILE. With neither, curl keeps its default trust store.
    for (const char* name : {"CURL_CA_BUNDLE", "SSL_CERT_FILE"})
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') return value;
    return nullptr;
}

}  // namespace

bool is_success_status(long status) {
    return status >= 200 && status <= 299;
}

Result<HttpResponseInfo> http_get(const HttpRequest& request, const HttpChunkHandler& on_chunk) {
    global_init();
    CurlEasy handle(curl_easy_init());
    if (!handle) return make_error("request_failed", "the HTTP client could not be created");

    CurlList headers(curl_slist_append(nullptr, ("Accept: " + request.accept).c_str()));
    if (!headers) return make_error("request_failed", "out of memory");

    Transfer transfer;
    transfer.handle = handle.get();
    transfer.on_chunk = &on_chunk;
    char error_text[CURL_ERROR_SIZE] = {};

    CURL* h = handle.get();
    bool options_ok = curl_easy_setopt(h, CURLOPT_URL, request.url.c_str()) == CURLE_OK;
    // HTTPS only, for the first request and for every redirect.
    options_ok = options_ok && curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK;
    options_ok = options_ok && curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK;
    options_ok = options_ok && curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
    options_ok = options_ok && curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L) == CURLE_OK;
    options_ok = options_ok && curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    options_ok = options_ok && curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    if (const char* bundle = ca_bundle_from_environment())
        options_ok = options_ok && curl_easy_setopt(h, CURLOPT_CAINFO, bundle) == CURLE_OK;
    options_ok = options_ok && curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK;
    options_ok = options_ok && curl_easy_setopt(h, CURLOPT_USERAGENT, request.user_agent.c_str()) == CURLE_OK;
    // Requests run on worker threads; signals must not be used for name-resolution time-outs.
    options_ok = options_ok && curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    options_ok =
        options_ok &&
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(std::chrono::milliseconds(request.timeouts.connect).count())) ==
            CURLE_OK;
    options_ok =
        options_ok &&
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS,
                         static_cast<long>(std::chrono::milliseconds(request.timeouts.transfer).count())) ==
            CURLE_OK;
    options_ok = options_ok && curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK;
    options_ok =
        options_ok && curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME,
                                       static_cast<long>(request.timeouts.stall.count())) == CURLE_OK;
    options_ok = options_ok && curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text) == CURLE_OK;
    options_ok = options_ok && curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header) == CURLE_OK;
    options_ok = options_ok && curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer) == CURLE_OK;
    options_ok = options_ok && curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body) == CURLE_OK;
    options_ok = options_ok && curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
    if (!options_ok)
        return make_error("request_failed", "the HTTP client does not support the required options");

    const CURLcode code = curl_easy_perform(h);
    if (transfer.aborted) return make_error("request_aborted", "the transfer was stopped");
    if (code != CURLE_OK) {
        const std::string detail = error_text[0] != '\0' ? error_text : curl_easy_strerror(code);
        return make_error("request_failed", "request to " + request.url + " failed: " + detail);
    }
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &transfer.info.status);
    return transfer.info;
}

}  // namespace shell::facilities::updater
