#pragma once
// Connections wait for their next request head in one poller thread and reach a worker only once
// that head is complete (with its body, when that is small), so a client that sends its head slowly, or keeps
// a connection open and idle, holds no worker. Complete heads are served in the order they completed: a busy
// client's next request queues behind everyone else's. The poller enforces the head's limits and deadlines
// and answers what breaks them itself.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/connection.hpp"
#include "server/http_limits.hpp"

namespace ifc_sidecar {

// What becomes of a connection after a worker served a request on it.
enum class AfterRequest {
    KeepOpen,  // wait for the next request
    Close,
    Linger,  // answered, but the client may still be sending: close once it stops or soon after
};

class ConnectionScheduler {
public:
    using Serve = std::function<AfterRequest(Connection&)>;

    ConnectionScheduler(const HttpLimits& limits, Serve serve);
    ~ConnectionScheduler();
    ConnectionScheduler(const ConnectionScheduler&) = delete;
    ConnectionScheduler& operator=(const ConnectionScheduler&) = delete;

    // Takes over an accepted socket.
    void adopt(int fd);
    // Closes every connection and ends the threads; requests being served finish first.
    void stop();

private:
    void poll_loop();
    void work_loop();
    void wake_poller();
    void hand_to_poller(std::unique_ptr<Connection> connection);
    void start_waiting(std::unique_ptr<Connection> connection);
    void read_arrived(std::unique_ptr<Connection>& connection);
    bool whole_request_arrived(const Connection& c) const;
    void dispatch(std::unique_ptr<Connection> connection);
    void refuse(std::unique_ptr<Connection> connection, int status, std::string_view text,
                std::string_view reason);
    void linger(std::unique_ptr<Connection> connection);
    bool make_room();
    Clock::duration wait_before_next_deadline() const;
    void close_overdue();
    void give_memory_back_when_idle();

    const HttpLimits limits_;
    const Serve serve_;
    const std::size_t max_connections_;
    int epoll_fd_ = -1;
    int wake_fd_ = -1;
    std::atomic<std::size_t> open_count_{0};
    std::atomic<std::size_t> serving_{0};
    std::atomic<Clock::rep> last_served_{0};  // when a worker last finished, since the clock's epoch
    Clock::time_point memory_given_back_;     // the poller's own

    std::mutex mutex_;
    bool stopping_ = false;
    std::vector<std::unique_ptr<Connection>> arriving_;  // for the poller: new or served
    std::deque<std::unique_ptr<Connection>> ready_;      // complete heads, for the workers
    std::condition_variable ready_cv_;

    // The poller's own: connections waiting for bytes, by socket.
    std::unordered_map<int, std::unique_ptr<Connection>> waiting_;

    std::vector<std::thread> threads_;
};

}  // namespace ifc_sidecar
