#pragma once
// What one connection may cost the engine. Every client is a page on this machine, but any page in
// any browser can reach the port, so nothing a client sends may hold memory or a worker for longer
// than these allow.
#include <chrono>
#include <cstddef>

namespace ifc_sidecar {

struct HttpLimits {
    // A whole model travels in one request; a body over this, as sent or once decompressed, is
    // refused with 413.
    std::size_t max_body_bytes = 1024u * 1024u * 1024u;
    // The request line and every header field together; browsers send a few kilobytes at most.
    std::size_t max_head_bytes = 64u * 1024u;
    std::size_t max_header_fields = 100;
    // A body up to this size must arrive with its head, by the head's deadline.
    std::size_t preread_body_bytes = 64u * 1024u;
    // From the connection's first byte (or the end of the previous answer) to the end of the head.
    std::chrono::milliseconds head_timeout{10'000};
    // An open connection with nothing sent is closed after this; it holds no worker meanwhile.
    std::chrono::milliseconds keep_alive_timeout{5'000};
    std::size_t keep_alive_max_requests = 100;
    // A body must keep arriving: no wait for the next bytes may exceed io_timeout, and the whole
    // body must be in by body_grace plus its length at body_min_bytes_per_second.
    std::chrono::milliseconds io_timeout{5'000};
    std::chrono::milliseconds body_grace{10'000};
    std::size_t body_min_bytes_per_second = 256u * 1024u;
    // Open connections, idle or not; one more is answered 503 unless an idle one can make room.
    std::size_t max_connections = 1000;
    // Threads that run requests whose head has fully arrived.
    std::size_t workers = 0;  // 0: one per core, at least 8
};

}  // namespace ifc_sidecar
