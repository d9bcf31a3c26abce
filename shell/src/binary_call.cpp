/*
 * Packs JSON arguments and raw bytes into one body and takes them apart again. The layout is a
 * marker, the arguments' length in four bytes with the lowest first, the arguments, then the
 * payload up to the end. make_binary_call writes it and split_binary_call reads it, so the two
 * must change together. read_call_body gathers a body from a reader and lets the marker decide
 * which size limit holds.
 */
#include "shell/binary_call.hpp"

#include <cstdint>

namespace shell {

namespace {
constexpr std::size_t kLengthBytes = 4;
constexpr std::size_t kHeaderBytes = kBinaryCallMarker.size() + kLengthBytes;
}  // namespace

Result<BinaryCall> split_binary_call(std::string body) {
    if (!is_binary_call(body) || body.size() < kHeaderBytes)
        return make_error("bad_arguments",
                          "a binary call must start with its marker and the arguments' length");
    std::uint32_t length = 0;
    // Bytes 2C 01 00 00 give 0x2C + (0x01 << 8) = 300. Going through unsigned char keeps bytes
    // from 0x80 up from being sign-extended.
    for (std::size_t i = 0; i < kLengthBytes; ++i)
        length |= std::uint32_t{static_cast<unsigned char>(body[kBinaryCallMarker.size() + i])} << (8 * i);
    // The size test at the top keeps this subtraction from wrapping below zero.
    if (length > body.size() - kHeaderBytes)
        return make_error("bad_arguments", "a binary call's arguments run past its end");
    BinaryCall call;
    call.arguments = body.substr(kHeaderBytes, length);
    body.erase(0, kHeaderBytes + length);
    call.payload = std::move(body);
    return call;
}

Result<std::string> read_call_body(const BodyReader& read, CallBodyLimits limits) {
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    std::string body;
    std::size_t filled = 0;
    for (;;) {
        // Every read is offered a full chunk of room, even after short reads.
        if (body.size() - filled < kChunk) body.resize(filled + kChunk);
        const std::ptrdiff_t n = read(body.data() + filled, kChunk);
        if (n < 0) return make_error(errc::bad_request, "the call's body could not be read to its end");
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
        // Only the filled bytes are looked at, since the rest of the buffer is padding from
        // resize.
        const bool binary = is_binary_call(std::string_view(body.data(), filled));
        const std::size_t limit = binary ? limits.binary : limits.json;
        if (filled > limit)
            return make_error("too_large", std::string(binary ? "a binary" : "a JSON") +
                                               " call may carry at most " + std::to_string(limit) +
                                               " bytes; this one carries more");
    }
    body.resize(filled);
    return body;
}

std::string make_binary_call(std::string_view arguments, std::string_view payload) {
    std::string body(kBinaryCallMarker);
    const auto length = static_cast<std::uint32_t>(arguments.size());
    for (std::size_t i = 0; i < kLengthBytes; ++i)
        body.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
    body.append(arguments);
    body.append(payload);
    return body;
}

}  // namespace shell
