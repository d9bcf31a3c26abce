#include "server/connection_scheduler.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <string>

#include "server/refusal_text.hpp"
#include "server/request_head.hpp"

namespace ifc_sidecar {

namespace {

// How long a connection that was answered and closed for its sender's fault is still read, so
// that the answer reaches a client that is still sending rather than being lost to a reset.
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr std::size_t kLingerMaxBytes = 16u * 1024u * 1024u;
constexpr std::size_t kReadPiece = 16u * 1024u;
// How long the engine must have had nothing to do before it hands freed memory back.
constexpr auto kIdleBeforeTrim = std::chrono::seconds(1);

void set_non_blocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// A short answer of the poller's own, sent in one go on a socket that cannot block; a client that
// cannot take a few hundred bytes does not get it.
void send_answer(int fd, int status, std::string_view text) {
    const std::string answer = plain_text_answer(status, text);
    (void)::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// Every connection is a file descriptor: the cap stays below what the process may open, with room
// for the files the routes open.
std::size_t connection_cap(const HttpLimits& limits) {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY)
        return limits.max_connections;
    constexpr rlim_t kReserved = 64;
    const rlim_t room = files.rlim_cur > 2 * kReserved ? files.rlim_cur - kReserved : files.rlim_cur / 2;
    return std::min<std::size_t>(limits.max_connections, static_cast<std::size_t>(room));
}

std::size_t worker_count(const HttpLimits& limits) {
    if (limits.workers > 0) return limits.workers;
    return std::max<std::size_t>(8, std::thread::hardware_concurrency());
}

}  // namespace

ConnectionScheduler::ConnectionScheduler(const HttpLimits& limits, Serve serve)
    : limits_(limits), serve_(std::move(serve)), max_connections_(connection_cap(limits)) {
    epoll_fd_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.fd = wake_fd_;
    ::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, wake_fd_, &wake);
    threads_.emplace_back([this] { poll_loop(); });
    for (std::size_t i = worker_count(limits_); i > 0; --i) threads_.emplace_back([this] { work_loop(); });
}

ConnectionScheduler::~ConnectionScheduler() {
    stop();
    ::close(wake_fd_);
    ::close(epoll_fd_);
}

void ConnectionScheduler::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
    }
    ready_cv_.notify_all();
    wake_poller();
    for (auto& thread : threads_) thread.join();
    threads_.clear();
    std::lock_guard lock(mutex_);
    arriving_.clear();
    ready_.clear();
    waiting_.clear();
}

void ConnectionScheduler::adopt(int fd) {
    set_non_blocking(fd);
    auto connection = std::make_unique<Connection>(fd, open_count_);
    connection->deadline = Clock::now() + limits_.head_timeout;
    hand_to_poller(std::move(connection));
}

void ConnectionScheduler::hand_to_poller(std::unique_ptr<Connection> connection) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        arriving_.push_back(std::move(connection));
    }
    wake_poller();
}

void ConnectionScheduler::wake_poller() {
    const std::uint64_t one = 1;
    (void)!::write(wake_fd_, &one, sizeof one);
}

void ConnectionScheduler::poll_loop() {
    std::array<epoll_event, 256> events;
    for (;;) {
        std::vector<std::unique_ptr<Connection>> arrived;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            arrived.swap(arriving_);
        }
        for (auto& connection : arrived) start_waiting(std::move(connection));
        close_overdue();
        give_memory_back_when_idle();

        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wait_before_next_deadline());
        const int count = ::epoll_wait(epoll_fd_, events.data(), static_cast<int>(events.size()),
                                       static_cast<int>(std::clamp<long long>(wait.count() + 1, 1, 1000)));
        for (int i = 0; i < count; ++i) {
            const int fd = events[i].data.fd;
            if (fd == wake_fd_) {
                std::uint64_t value;
                (void)!::read(wake_fd_, &value, sizeof value);
                continue;
            }
            const auto found = waiting_.find(fd);
            if (found == waiting_.end()) continue;
            read_arrived(found->second);
            if (!found->second) waiting_.erase(found);
        }
    }
}

void ConnectionScheduler::start_waiting(std::unique_ptr<Connection> connection) {
    if (!connection->lingering) {
        // A served connection may already hold the next request whole (sent without waiting).
        const auto scan =
            scan_request_head(connection->received, limits_.max_head_bytes, limits_.max_header_fields);
        if (scan.state == HeadState::Complete) {
            connection->head_bytes = scan.head_bytes;
            if (whole_request_arrived(*connection)) {
                dispatch(std::move(connection));
                return;
            }
        }
        if (connection->requests == 0 && open_count_ > max_connections_ && !make_room()) {
            refuse(std::move(connection), 503, kBusyText, "too many open connections");
            return;
        }
    }
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.fd = connection->fd();
    if (::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, connection->fd(), &event) != 0) return;  // closes it
    waiting_[connection->fd()] = std::move(connection);
}

// Closes the connection that has waited longest without sending anything, to let a new one in.
bool ConnectionScheduler::make_room() {
    auto oldest = waiting_.end();
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
        const auto& c = *it->second;
        if (c.lingering || !c.received.empty()) continue;
        if (oldest == waiting_.end() || c.deadline < oldest->second->deadline) oldest = it;
    }
    if (oldest == waiting_.end()) return false;
    waiting_.erase(oldest);
    return true;
}

// A small body (a form, a pattern, a document of the editor) is awaited here with its head, by the
// head's deadline, so that a client sending it slowly holds no worker either; a larger one (a
// model) is read by the worker, at the pace the body's deadline demands.
bool ConnectionScheduler::whole_request_arrived(const Connection& c) const {
    const auto fields = parse_request_head(std::string_view(c.received).substr(0, c.head_bytes));
    // A client that waits for "100 Continue" before its body sends nothing more until a worker
    // answers it.
    if (!fields || fields->has("Transfer-Encoding") || fields->has("Expect")) return true;
    const auto length_text = fields->find("Content-Length");
    std::size_t length = 0;
    if (!length_text ||
        std::from_chars(length_text->data(), length_text->data() + length_text->size(), length).ec !=
            std::errc())
        return true;
    return length > limits_.preread_body_bytes || c.received.size() >= c.head_bytes + length;
}

void ConnectionScheduler::read_arrived(std::unique_ptr<Connection>& connection) {
    Connection& c = *connection;
    std::array<char, kReadPiece> piece;
    bool ended = false;  // the client sent all it will send (it may still read the answer)
    for (;;) {
        const ssize_t n = ::recv(c.fd(), piece.data(), piece.size(), 0);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            connection.reset();  // the client went away
            return;
        }
        if (n == 0) {
            ended = true;
            break;
        }
        if (n < 0) break;
        if (c.lingering) {
            c.dropped_bytes += static_cast<std::size_t>(n);
            if (c.dropped_bytes > kLingerMaxBytes) connection.reset();
            if (!connection) return;
            continue;
        }
        // The first byte of a request on a kept connection starts the head's clock.
        if (c.received.empty() && c.requests > 0) c.deadline = Clock::now() + limits_.head_timeout;
        c.received.append(piece.data(), static_cast<std::size_t>(n));
        // Never more than one piece past the limit is held before the head is judged.
        if (c.received.size() > limits_.max_head_bytes) break;
    }
    if (c.lingering) {
        if (ended) connection.reset();
        return;
    }
    const auto scan = scan_request_head(c.received, limits_.max_head_bytes, limits_.max_header_fields);
    switch (scan.state) {
        case HeadState::Incomplete:
            if (ended) connection.reset();
            return;
        case HeadState::Complete:
            c.head_bytes = scan.head_bytes;
            if (!whole_request_arrived(c)) {
                if (ended) connection.reset();
                return;
            }
            ::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, c.fd(), nullptr);
            dispatch(std::move(connection));
            return;
        case HeadState::TooLarge:
            refuse(std::move(connection), 431, kHeadTooLargeText,
                   "a request head over " + std::to_string(limits_.max_head_bytes) + " bytes");
            return;
        case HeadState::TooManyFields:
            refuse(std::move(connection), 431, kHeadTooLargeText,
                   "more than " + std::to_string(limits_.max_header_fields) + " header fields");
            return;
    }
}

void ConnectionScheduler::dispatch(std::unique_ptr<Connection> connection) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        ready_.push_back(std::move(connection));
    }
    ready_cv_.notify_one();
}

void ConnectionScheduler::refuse(std::unique_ptr<Connection> connection, int status, std::string_view text,
                                 std::string_view reason) {
    std::fprintf(stderr, "ifc-sidecar: refused a request (%d): %.*s\n", status,
                 static_cast<int>(reason.size()), reason.data());
    send_answer(connection->fd(), status, text);
    linger(std::move(connection));
}

void ConnectionScheduler::linger(std::unique_ptr<Connection> connection) {
    // Only our side is closed: the client reads the answer and sees the end of it.
    ::shutdown(connection->fd(), SHUT_WR);
    connection->lingering = true;
    connection->received.clear();
    connection->received.shrink_to_fit();
    connection->deadline = Clock::now() + kLingerTime;
    const int fd = connection->fd();
    if (waiting_.contains(fd)) {
        waiting_[fd] = std::move(connection);
        return;
    }
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.fd = fd;
    if (::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &event) != 0) return;
    waiting_[fd] = std::move(connection);
}

Clock::duration ConnectionScheduler::wait_before_next_deadline() const {
    auto next = Clock::now() + std::chrono::seconds(1);
    for (const auto& [fd, c] : waiting_) next = std::min(next, c->deadline);
    return std::max(Clock::duration::zero(), next - Clock::now());
}

void ConnectionScheduler::close_overdue() {
    const auto now = Clock::now();
    std::vector<int> overdue;
    for (const auto& [fd, c] : waiting_)
        if (c->deadline <= now) overdue.push_back(fd);
    for (int fd : overdue) {
        auto connection = std::move(waiting_[fd]);
        waiting_.erase(fd);
        ::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
        // Idle or lingering: closed without a word. Part of a head: the client is told.
        if (connection->lingering || connection->received.empty()) continue;
        refuse(std::move(connection), 408, kHeadTimeoutText,
               "its head did not arrive within " +
                   std::to_string(
                       std::chrono::duration_cast<std::chrono::milliseconds>(limits_.head_timeout).count()) +
                   " ms");
    }
}

// A model of hundreds of megabytes is parsed in the worker threads' allocator arenas, which keep
// what was freed for the next request. Once the engine is idle it is returned to the system, so
// that a desktop that checked one large model does not keep paying for it.
void ConnectionScheduler::give_memory_back_when_idle() {
    const Clock::time_point last{Clock::duration(last_served_.load())};
    if (last <= memory_given_back_ || serving_ > 0 || Clock::now() - last < kIdleBeforeTrim) return;
    {
        std::lock_guard lock(mutex_);
        if (!ready_.empty()) return;
    }
    ::malloc_trim(0);
    memory_given_back_ = Clock::now();
}

void ConnectionScheduler::work_loop() {
    for (;;) {
        std::unique_ptr<Connection> connection;
        {
            std::unique_lock lock(mutex_);
            ready_cv_.wait(lock, [this] { return stopping_ || !ready_.empty(); });
            if (stopping_) return;
            connection = std::move(ready_.front());
            ready_.pop_front();
        }
        ++serving_;
        const AfterRequest after = serve_(*connection);
        last_served_ = Clock::now().time_since_epoch().count();
        --serving_;
        if (after == AfterRequest::Close) continue;
        connection->head_bytes = 0;
        if (after == AfterRequest::Linger) {
            ::shutdown(connection->fd(), SHUT_WR);
            connection->lingering = true;
            connection->received.clear();
            connection->deadline = Clock::now() + kLingerTime;
        } else {
            connection->deadline = Clock::now() + limits_.keep_alive_timeout;
        }
        hand_to_poller(std::move(connection));
    }
}

}  // namespace ifc_sidecar
