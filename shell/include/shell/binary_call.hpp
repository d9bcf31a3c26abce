#pragma once
// A bridge call that carries bytes beside its arguments, so that large data never has to be
// encoded into JSON: the body is the marker "\0BIN", the length of the JSON arguments as four
// bytes (little-endian), the arguments, then the bytes to the end. A JSON body never starts with
// a NUL, so the two kinds of body cannot be mistaken for each other.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "shell/facility.hpp"
#include "shell/result.hpp"

namespace shell {

inline constexpr std::string_view kBinaryCallMarker{"\0BIN", 4};
// Bodies of binary calls may be this large; JSON calls stay far below it.
inline constexpr std::size_t kMaxBinaryCallBytes = std::size_t{1} << 30;
inline constexpr std::size_t kMaxJsonCallBytes = std::size_t{16} << 20;

struct CallBodyLimits {
    std::size_t json = kMaxJsonCallBytes;
    std::size_t binary = kMaxBinaryCallBytes;
};

// Fills up to `size` bytes of `into` with the body's next bytes: how many, 0 at its end,
// negative when it cannot be read.
using BodyReader = std::function<std::ptrdiff_t(char* into, std::size_t size)>;

// Reads a call's body to its end. A body past the limit of its kind is refused ("too_large") as
// soon as it passes it, and one that cannot be read to its end fails ("bad_request"): a binary
// call cut short would still split, and carry cut bytes on as if they were whole.
Result<std::string> read_call_body(const BodyReader& read, CallBodyLimits limits = {});

inline bool is_binary_call(std::string_view body) {
    return body.substr(0, kBinaryCallMarker.size()) == kBinaryCallMarker;
}

struct BinaryCall {
    std::string arguments;  // JSON text
    std::string payload;
};

// Splits a binary call's body; the body is consumed.
Result<BinaryCall> split_binary_call(std::string body);

// The body a page would send; for tests and native callers.
std::string make_binary_call(std::string_view arguments, std::string_view payload);

// The answering end of a channel that carries bytes both ways: it holds the bytes that came with
// the call (the router puts them there) and can answer with bytes as they are, which the page
// gets as a Uint8Array. A facility that deals in bytes asks its call's responder for this.
class BinaryResponder : public Responder {
public:
    void set_payload(std::string payload) { payload_ = std::move(payload); }
    // The call's bytes (empty when it brought none); they move to the caller.
    std::string take_payload() { return std::move(payload_); }
    // Answers with bytes instead of finish().
    virtual void finish_bytes(std::string bytes) = 0;

private:
    std::string payload_;
};

}  // namespace shell
