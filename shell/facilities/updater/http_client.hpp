#pragma once
// HTTPS GET for the updater: TLS with certificate and host verification against the system's
// trust store, HTTPS only, redirects included. There is deliberately no switch to weaken this.
// A different CA bundle can be named through the environment variables CURL_CA_BUNDLE or
// SSL_CERT_FILE, as for other TLS programs on the system.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "shell/result.hpp"

namespace shell::facilities::updater {

struct HttpTimeouts {
    // DNS, TCP and the TLS handshake together.
    std::chrono::seconds connect{30};
    // Less than a byte a second for this long ends the transfer, wherever it stalls.
    std::chrono::seconds stall{30};
    // The whole transfer, connection included: a server that trickles just fast enough never
    // stalls, and must not keep a transfer alive for as long as it likes.
    std::chrono::seconds transfer{1800};
};

struct HttpRequest {
    std::string url;
    std::string accept;
    std::string user_agent;
    HttpTimeouts timeouts;
};

struct HttpResponseInfo {
    long status = 0;
    // The final response's Content-Length header, absent when missing or not a number.
    std::optional<std::uint64_t> content_length;
};

// Receives the body of the final response, chunk by chunk, in order. Returning false stops the
// transfer; http_get then fails with "request_aborted".
using HttpChunkHandler = std::function<bool(const HttpResponseInfo&, std::span<const std::uint8_t>)>;

// Fails with "request_failed" when no response arrived (connection, TLS, protocol); any status is
// a response and is left to the caller.
Result<HttpResponseInfo> http_get(const HttpRequest& request, const HttpChunkHandler& on_chunk);

bool is_success_status(long status);

}  // namespace shell::facilities::updater
