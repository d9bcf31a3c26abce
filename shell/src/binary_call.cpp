/*
 * Packs text arguments and raw bytes into one body and splits it again. The layout is the marker,
 * a four-byte length with the lowest byte first, the arguments, and the payload up to the end.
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
    // Bytes 2C 01 00 00 give 44 + 256 = 300. Going through unsigned char keeps bytes above 7F from
    // turning negative.
    for (std::size_t i = 0; i < kLengthBytes; ++i)
        length |= std::uint32_t{static_cast<unsigned char>(body[kBinaryCallMarker.size() + i])} << (8 * i);
    // The size check above keeps this subtraction from wrapping. A length equal to the rest is
    // valid and leaves an empty payload.
    if (length > body.size() - kHeaderBytes)
        return make_error("bad_arguments", "a binary call's arguments run past its end");
    BinaryCall call;
    call.arguments = body.substr(kHeaderBytes, length);
    body.erase(0, kHeaderBytes + length);
    call.payload = std::move(body);
    return call;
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
