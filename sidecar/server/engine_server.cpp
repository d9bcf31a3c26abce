#include "server/engine_server.hpp"

#include <httplib.h>
#include <charconv>
#include <cstring>

#include "server/page_files.hpp"
#include "server/refusal_text.hpp"
#include "server/route_failure.hpp"

namespace ifc_sidecar {

std::optional<int> listen_port(const char* override_value) {
    if (override_value == nullptr || *override_value == '\0') return kDefaultPort;
    int port = 0;
    const char* end = override_value + std::strlen(override_value);
    auto [ptr, ec] = std::from_chars(override_value, end, port);
    if (ec != std::errc() || ptr != end || port < 0 || port > 65535) return std::nullopt;
    return port;
}

void mount_routes(httplib::Server& server, std::span<const Tool> tools) {
    install_route_failure_answer(server);
    server.Get("/health", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("ok", "text/plain; charset=utf-8");
    });
    mount_shared_page_files(server);
    for (const auto& tool : tools) {
        const std::string base = "/" + std::string(tool.slug) + "/";
        // Pages use addresses relative to their base, so the base must end in a slash.
        server.Get(base.substr(0, base.size() - 1),
                   [base](const httplib::Request&, httplib::Response& res) { res.set_redirect(base); });
        tool.mount(server, base);
    }
    // Answers the library makes on its own (no route, a body over the limit, a request it cannot
    // read) carry no text; each gets one that says what happened.
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        const std::string_view text = res.status == 404   ? "No encontrado"
                                      : res.status == 413 ? kTooLargeText
                                      : res.status == 405 ? "Método no permitido"
                                                          : kInvalidRequestText;
        res.set_content(std::string(text), "text/plain; charset=utf-8");
    });
}

}  // namespace ifc_sidecar
