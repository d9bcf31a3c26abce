/*
 * Ties a socket's lifetime to a shared count of open connections: construction counts it,
 * destruction closes and uncounts it.
 */
#include "server/connection.hpp"

#include <sys/socket.h>
#include <unistd.h>

namespace ifc_sidecar {

Connection::Connection(int fd, std::atomic<std::size_t>& open_count) : fd_(fd), open_count_(open_count) {
    ++open_count_;
}

Connection::~Connection() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    --open_count_;
}

}  // namespace ifc_sidecar
