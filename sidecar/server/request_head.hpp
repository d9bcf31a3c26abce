#pragma once
// The head of an HTTP request (request line and header fields) as it arrives, before the HTTP
// library sees it: where it ends, whether it stays within the limits, and the few fields the engine
// must read before any body.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ifc_sidecar {

enum class HeadState { Incomplete, Complete, TooLarge, TooManyFields };

struct HeadScan {
    HeadState state = HeadState::Incomplete;
    std::size_t head_bytes = 0;  // up to and with the empty line, when Complete
};

// Reads what has arrived so far: a head ends with an empty line (CRLF or a bare LF). Its size
// counts every byte up to that line, its fields every line after the request line.
HeadScan scan_request_head(std::string_view received, std::size_t max_head_bytes, std::size_t max_fields);

struct RequestHeadFields {
    std::string_view method;
    std::string_view target;
    std::vector<std::pair<std::string_view, std::string_view>> fields;  // name, trimmed value

    // The first field of that name (names compare without regard to case).
    std::optional<std::string_view> find(std::string_view name) const;
    bool has(std::string_view name) const { return find(name).has_value(); }
};

// Nothing when the request line is not "METHOD TARGET VERSION" or a field line has no colon; the
// HTTP library then answers the request as malformed. Views point into `head`.
std::optional<RequestHeadFields> parse_request_head(std::string_view head);

// The same head without the named fields and with one Content-Length, for a body the engine hands
// on in another form than it arrived.
std::string head_with_length(std::string_view head, const std::vector<std::string_view>& dropped,
                             std::size_t content_length);

bool equals_ignoring_case(std::string_view a, std::string_view b);

}  // namespace ifc_sidecar
