/*
 * Owns one descriptor at a time, with -1 for none, and turns an errno value into an Error. Moving
 * from an Fd or releasing it leaves -1 behind, which is not closed.
 */
#pragma once
// A file descriptor closed on destruction, and a system error message.
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>

#include "shell/result.hpp"

namespace shell::os::posix {

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        // Self-assignment keeps the descriptor, since the exchange empties fd_ before reset looks
        // at it.
        reset(std::exchange(other.fd_, -1));
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

inline Error system_error(const std::string& code, const std::string& what, int error) {
    return make_error(code, what + ": " + std::strerror(error));
}

}  // namespace shell::os::posix
