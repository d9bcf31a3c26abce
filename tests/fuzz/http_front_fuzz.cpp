// The engine's HTTP front and routes on any request, through one end of a socket pair. The first
// byte chooses the form of the rest: sent as it is; or a head and a body split at the first NUL,
// sent with the body's true length, the body as it is or compressed with gzip (so that multipart
// forms and compressed bodies are reached with their lengths right). Every request is answered
// or its connection closed, and an answer is an HTTP answer.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "server/engine_http_server.hpp"
#include "server/engine_server.hpp"
#include "tools/registry.hpp"

namespace {

constexpr int kPort = 47821;  // what the seeds' Host names; no socket listens on it

ifc_sidecar::HttpLimits fuzz_limits() {
    ifc_sidecar::HttpLimits limits;
    // Small enough that a body of a few kilobytes can inflate past it.
    limits.max_body_bytes = 1024 * 1024;
    limits.head_timeout = std::chrono::seconds(2);
    limits.io_timeout = std::chrono::seconds(2);
    limits.body_grace = std::chrono::seconds(2);
    limits.workers = 2;
    return limits;
}

struct Harness {
    Harness() : tools(ifc_sidecar::all_tools()), server(fuzz_limits()) {
        ifc_sidecar::mount_routes(server, tools);
        server.guard_requests(kPort);
    }
    decltype(ifc_sidecar::all_tools()) tools;
    ifc_sidecar::EngineHttpServer server;
};

std::string gzip(std::string_view body) {
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, body.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    stream.avail_in = static_cast<uInt>(body.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string request_of(std::string_view input) {
    if (input.empty()) return {};
    const int form = static_cast<unsigned char>(input[0]) % 3;
    input.remove_prefix(1);
    const auto split = input.find('\0');
    if (form == 0 || split == std::string_view::npos) return std::string(input);
    std::string head(input.substr(0, split));
    std::string body(input.substr(split + 1));
    if (form == 2) {
        body = gzip(body);
        head += "Content-Encoding: gzip\r\n";
    }
    return head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness harness;
    const std::string request = request_of({reinterpret_cast<const char*>(data), size});
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) std::abort();
    harness.server.serve_connection(pair[0]);
    const int client = pair[1];
    std::string answer;
    std::size_t sent = 0;
    bool writing = true;
    for (;;) {
        pollfd entry{client, static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0};
        // Without a deadline of its own: a request that is never answered is a hang, reported by
        // the fuzzer's -timeout.
        const int ready = ::poll(&entry, 1, -1);
        if (ready < 0 && errno == EINTR) continue;  // the fuzzer's own timer
        if (ready <= 0) std::abort();
        if (writing && (entry.revents & POLLOUT)) {
            const ssize_t n = ::send(client, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n > 0) sent += static_cast<std::size_t>(n);
            if (n <= 0 || sent == request.size()) {
                // All the client will send: the engine sees the end of the stream.
                ::shutdown(client, SHUT_WR);
                writing = false;
            }
        }
        if (entry.revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[16384];
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            answer.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(client);
    if (!answer.empty() && !answer.starts_with("HTTP/1.1 ")) std::abort();
    return 0;
}
