#pragma once
// One accepted connection of the engine, owned by whoever handles it at the moment: the poller
// while its next request head arrives, a worker while a request runs.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

namespace ifc_sidecar {

using Clock = std::chrono::steady_clock;

class Connection {
public:
    Connection(int fd, std::atomic<std::size_t>& open_count);
    ~Connection();  // closes the socket
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int fd() const { return fd_; }

    std::string received;        // bytes read from the socket and not yet handed on
    std::size_t head_bytes = 0;  // the complete head at the start of `received`, once scanned
    std::size_t requests = 0;    // answered on this connection
    Clock::time_point deadline;  // for the state it is in
    bool lingering = false;      // answered and closing: what arrives is read and dropped
    std::size_t dropped_bytes = 0;

private:
    int fd_;
    std::atomic<std::size_t>& open_count_;
};

}  // namespace ifc_sidecar
