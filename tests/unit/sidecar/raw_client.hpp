#pragma once
// A loopback client that writes whatever bytes it is told to, as slowly as it likes: the hostile
// side of the tests of the engine's HTTP front.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace http_front_test {

using namespace std::chrono_literals;

class RawClient {
public:
    explicit RawClient(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        if (fd_ < 0) throw std::runtime_error("socket");
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd_);
            throw std::runtime_error("connect");
        }
    }
    ~RawClient() { ::close(fd_); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    // False once the engine has closed the connection or reset it.
    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    // True when the engine has written something (or closed) that is not read yet.
    bool has_news(std::chrono::milliseconds wait = 0ms) const {
        pollfd entry{fd_, POLLIN, 0};
        return ::poll(&entry, 1, static_cast<int>(wait.count())) > 0;
    }
    // True once the engine has closed the connection without answering, within `wait`.
    bool closed_unanswered(std::chrono::milliseconds wait) const {
        char byte;
        return has_news(wait) && ::recv(fd_, &byte, 1, MSG_PEEK) == 0;
    }
    // Reads until the engine closes the connection, `marker` has arrived, or `wait` has passed;
    // whatever arrived.
    std::string read_all(std::chrono::milliseconds wait = 30s, std::string_view marker = {}) {
        std::string text;
        using Clock = std::chrono::steady_clock;
        const auto until = Clock::now() + wait;
        const auto left = [&] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        };
        char buffer[4096];
        while (left() > 0ms && (marker.empty() || text.find(marker) == std::string::npos) &&
               has_news(left())) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }

private:
    int fd_;
};

inline int status_of(const std::string& answer) {
    return answer.starts_with("HTTP/1.1 ") ? std::stoi(answer.substr(9, 3)) : 0;
}

inline std::string body_of(const std::string& answer) {
    const auto end = answer.find("\r\n\r\n");
    return end == std::string::npos ? "" : answer.substr(end + 4);
}

}  // namespace http_front_test
