// The local engine: serves the offline tools on the loopback address until it is killed. It
// never reads its standard input; the host leaves that pipe open and writes nothing.
#include <httplib.h>
#include <malloc.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "server/engine_http_server.hpp"
#include "server/engine_server.hpp"
#include "tools/registry.hpp"

int main() {
    // The host relays output line by line; a pipe would otherwise hold lines back.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // A host that stops reading must not take the engine down with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    // Requests bring buffers of up to a gigabyte (bodies, models). The allocator's own threshold
    // rises with every large buffer freed, after which such buffers come from the worker threads'
    // arenas and stay there once freed; a fixed threshold gives each one back when it is freed.
    mallopt(M_MMAP_THRESHOLD, 512 * 1024);

    const char* override_value = std::getenv("TARVELA_SIDECAR_PORT");
    auto port = ifc_sidecar::listen_port(override_value);
    if (!port) {
        std::fprintf(stderr, "ifc-sidecar: TARVELA_SIDECAR_PORT is not a port number: %s\n", override_value);
        return EXIT_FAILURE;
    }

    auto tools = ifc_sidecar::all_tools();
    ifc_sidecar::EngineHttpServer server;
    // The library's default, SO_REUSEPORT, lets a second engine share the port and take half the
    // requests; SO_REUSEADDR alone still allows a quick restart but refuses a second listener.
    socket_t listening = INVALID_SOCKET;
    server.set_socket_options([&listening](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        listening = sock;
    });
    ifc_sidecar::mount_routes(server, tools);
    server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        std::printf("%s %s %d\n", req.method.c_str(), req.path.c_str(), res.status);
    });

    errno = 0;
    // Port 0 (tests only) takes any free port; the listening line names the one taken.
    const int bound = *port == 0 ? server.bind_to_any_port(ifc_sidecar::kListenHost)
                                 : (server.bind_to_port(ifc_sidecar::kListenHost, *port) ? *port : -1);
    if (bound <= 0) {
        int error = errno;
        std::fprintf(stderr, "ifc-sidecar: cannot listen on %s:%d: %s (is another ifc-sidecar running?)\n",
                     ifc_sidecar::kListenHost, *port,
                     error != 0 ? std::strerror(error) : "the port is not available");
        return EXIT_FAILURE;
    }
    // The library listens with a backlog of 5. A burst of connections overflows it, and the kernel
    // then drops connections their clients already count as open: they wait for an answer that
    // never comes. Listening again on the same socket widens the queue.
    if (::listen(listening, SOMAXCONN) != 0) {
        std::fprintf(stderr, "ifc-sidecar: cannot widen the connection queue: %s\n", std::strerror(errno));
        return EXIT_FAILURE;
    }
    server.guard_requests(bound);
    std::printf("ifc-sidecar listening on http://%s:%d\n", ifc_sidecar::kListenHost, bound);
    if (!server.listen_after_bind()) {
        std::fprintf(stderr, "ifc-sidecar: the server stopped unexpectedly\n");
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
