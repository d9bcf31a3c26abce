/*
 * Gives the HTTP library a stream with blocking behaviour over a non-blocking socket while a
 * request is served. Reads first use up what the poller already collected, then go to the socket,
 * polling when it has nothing. A caller can pull raw bytes off with take and then install a new
 * head and an inflater through replace_request, after which read serves those instead. Destruction
 * leaves the connection's buffer starting at the first unconsumed byte.
 */
#include "server/connection_stream.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ifc_sidecar {

namespace {

void address_of(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    // For any other address family ip becomes empty and port keeps its value.
    ip = text;
}

}  // namespace

ConnectionStream::ConnectionStream(Connection& connection, const HttpLimits& limits,
                                   std::size_t announced_body_bytes)
    : connection_(connection), limits_(limits) {
    // A length over the limit is refused before its body is read; it must not stretch the clock.
    const auto counted = std::min(announced_body_bytes, limits.max_body_bytes);
    // Whole seconds, rounded down: at a minimum of 1000 bytes per second, 5500 announced bytes add
    // 5 seconds to the grace.
    const auto body_time = std::chrono::seconds(counted / limits.body_min_bytes_per_second);
    read_deadline_ = Clock::now() + limits.body_grace + body_time;
}

ConnectionStream::~ConnectionStream() {
    // The next head is scanned from the start of the buffer, so consumed bytes must go and any
    // that follow must stay.
    connection_.received.erase(0, taken_);
}

// False means time ran out or poll failed. A hangup or socket error counts as ready, so that the
// next recv or send reports it. Waiting for input also ends at read_deadline_, which arriving
// bytes do not extend.
bool ConnectionStream::wait_for(short events) const {
    const auto now = Clock::now();
    auto until = now + limits_.io_timeout;
    if (events == POLLIN) until = std::min(until, read_deadline_);
    if (until <= now) return false;
    pollfd entry{connection_.fd(), events, 0};
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
    for (;;) {
        // A remainder under a millisecond truncates to 0, which would make poll return without
        // waiting; hence at least 1.
        const int ready = ::poll(&entry, 1, static_cast<int>(std::max<long long>(ms, 1)));
        if (ready < 0 && errno == EINTR) continue;
        return ready > 0 && (entry.revents & (events | POLLHUP | POLLERR)) != 0;
    }
}

ssize_t ConnectionStream::read_connection(char* ptr, size_t size) {
    auto& received = connection_.received;
    if (taken_ < received.size()) {
        const auto n = std::min(size, received.size() - taken_);
        std::memcpy(ptr, received.data() + taken_, n);
        taken_ += n;
        return static_cast<ssize_t>(n);
    }
    // Past the buffer, the socket is read straight into the library's buffer, never for more than
    // it asks: what follows this request stays unread for the next one.
    for (;;) {
        const ssize_t n = ::recv(connection_.fd(), ptr, size, 0);
        if (n > 0) {
            // Counts only bytes received here, not those the poller had buffered.
            from_socket_ += static_cast<std::size_t>(n);
            return n;
        }
        if (n == 0) return 0;
        if (errno == EINTR) continue;
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || !wait_for(POLLIN)) return -1;
    }
}

// Blocks until exactly `size` bytes are consumed. On a false return, `out` still has its full size
// but only its beginning was filled.
bool ConnectionStream::take(std::string& out, std::size_t size) {
    out.resize(size);
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t n = read_connection(out.data() + filled, size - filled);
        if (n <= 0) return false;
        filled += static_cast<std::size_t>(n);
    }
    return true;
}

void ConnectionStream::replace_request(std::string head, std::unique_ptr<BodyInflater> body) {
    replaced_head_ = std::move(head);
    replaced_head_read_ = 0;
    replaced_body_ = std::move(body);
}

bool ConnectionStream::is_readable() const {
    // Bytes in memory are invisible to poll, so they are checked first; otherwise this could wait
    // for a client that has already sent everything.
    if (replaced_body_ || taken_ < connection_.received.size()) return true;
    return wait_for(POLLIN);
}

bool ConnectionStream::is_writable() const {
    return wait_for(POLLOUT);
}

ssize_t ConnectionStream::read(char* ptr, size_t size) {
    if (!replaced_body_) return read_connection(ptr, size);
    // A read never spans head and body: with 10 head bytes left, a request for 100 returns 10, and
    // the next one starts inflating.
    if (replaced_head_read_ < replaced_head_.size()) {
        const auto n = std::min(size, replaced_head_.size() - replaced_head_read_);
        std::memcpy(ptr, replaced_head_.data() + replaced_head_read_, n);
        replaced_head_read_ += n;
        return static_cast<ssize_t>(n);
    }
    return replaced_body_->read(ptr, size);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
    std::size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(connection_.fd(), ptr + sent, size - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A full send buffer is waited out and sending resumes at the first unsent byte. The
        // caller gets the full size or -1, never a partial count.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || !wait_for(POLLOUT)) return -1;
    }
    return static_cast<ssize_t>(size);
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(connection_.fd(), reinterpret_cast<sockaddr*>(&address), &length) == 0)
        address_of(address, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(connection_.fd(), reinterpret_cast<sockaddr*>(&address), &length) == 0)
        address_of(address, ip, port);
}

}  // namespace ifc_sidecar
