#pragma once
// The HTTP library's server with the engine's own connection handling: connections wait for their
// request heads in a scheduler of ours instead of holding one of the library's threads each, heads
// and compressed bodies are held to the limits, and only a complete request head reaches the
// library's parser and routes.
#include <httplib.h>

#include "server/connection_scheduler.hpp"
#include "server/http_limits.hpp"

namespace ifc_sidecar {

class EngineHttpServer final : public httplib::Server {
public:
    explicit EngineHttpServer(const HttpLimits& limits = {});
    ~EngineHttpServer() override;

    // Installs the request guard for the port the server listens on; compressed bodies are judged
    // by the same rules before they are read.
    void guard_requests(int port);

    // Serves a connected socket from now on, as one the server accepted (the fuzz harness hands
    // it one end of a socket pair).
    void serve_connection(int fd);

private:
    bool process_and_close_socket(socket_t sock) override;
    AfterRequest serve(Connection& connection);

    const HttpLimits limits_;
    int port_ = 0;
    ConnectionScheduler scheduler_;
};

}  // namespace ifc_sidecar
