#pragma once
// What the HTTP library reads a request from and writes its answer to: the connection's bytes
// already received, then the socket, each wait for it bounded and the whole request bounded by a
// deadline that grows with its announced length. A request whose body the engine decompressed
// itself is read from a replaced head and that body instead.
#include <httplib.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>

#include "server/body_inflater.hpp"
#include "server/connection.hpp"
#include "server/http_limits.hpp"

namespace ifc_sidecar {

class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(Connection& connection, const HttpLimits& limits, std::size_t announced_body_bytes);
    ~ConnectionStream() override;  // drops from the connection what was handed on

    // Passes over bytes already received (a head the engine has read itself).
    void skip(std::size_t size) { taken_ = std::min(taken_ + size, connection_.received.size()); }
    // Reads the next `size` bytes of the connection (a body the engine handles itself).
    bool take(std::string& out, std::size_t size);
    void replace_request(std::string head, std::unique_ptr<BodyInflater> body);
    // Bytes of the connection handed on so far, head included.
    std::size_t taken() const { return taken_ + from_socket_; }

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return connection_.fd(); }

private:
    ssize_t read_connection(char* ptr, size_t size);
    bool wait_for(short events) const;

    Connection& connection_;
    const HttpLimits& limits_;
    Clock::time_point read_deadline_;
    std::size_t taken_ = 0;  // bytes of connection_.received handed on
    std::size_t from_socket_ = 0;

    std::string replaced_head_;
    std::size_t replaced_head_read_ = 0;
    std::unique_ptr<BodyInflater> replaced_body_;
};

}  // namespace ifc_sidecar
