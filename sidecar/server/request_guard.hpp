#pragma once
// Who may talk to the engine. Any page in any browser on this machine can reach the loopback
// port, so two checks run before any route: the Host must name the engine itself (a page that
// reaches 127.0.0.1 through a name of its own, DNS rebinding, sends that name), and a request
// that is not a plain read must come from the engine's own pages (a cross-site form or fetch
// sends its own Origin). A body must announce its length, so that the size limit holds before it
// is read: the HTTP library enforces the limit only on a Content-Length.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "server/httplib_fwd.hpp"

namespace ifc_sidecar {

struct RequestRefusal {
    int status;
    std::string reason;  // English, for the log
    std::string text;    // Spanish, for the page
};

// What the guard reads of a request: its method and headers, never its body.
struct RequestHead {
    std::string_view method;
    std::string_view host;                   // empty when missing
    std::optional<std::string_view> origin;  // when there is one
    std::optional<std::string_view> content_length;
    bool has_transfer_encoding = false;
};

// Nothing when the request may go on.
std::optional<RequestRefusal> refuse_request(const RequestHead& head, int port, std::size_t max_body_bytes);

// Answers refused requests (403; 411 for a body of unannounced length, 413 for one over the
// limit) before they reach a route and before their body is read, and logs each refusal on
// standard error.
void install_request_guard(httplib::Server& server, int port, std::size_t max_body_bytes);

}  // namespace ifc_sidecar
