#include "shell/utf8.hpp"

#include <cstdint>

namespace shell {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct LeadByte {
    int length = 0;  // 0: never valid as a first byte
    std::uint8_t second_lo = 0x80;
    std::uint8_t second_hi = 0xBF;
};

// Table 3-7 of the Unicode standard: the second byte's range is what rules out overlongs,
// surrogates and code points above U+10FFFF.
LeadByte classify(std::uint8_t b) {
    if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
    if (b == 0xE0) return {3, 0xA0, 0xBF};
    if (b == 0xED) return {3, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
    if (b == 0xF0) return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
    if (b == 0xF4) return {4, 0x80, 0x8F};
    return {};
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (at(i) < 0x80) {
            out += bytes[i++];
            continue;
        }
        const LeadByte lead = classify(at(i));
        if (lead.length == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        // Consume the longest prefix that could still start a valid sequence; if it falls
        // short, that prefix is one maximal invalid subpart and becomes one U+FFFD.
        std::size_t j = i + 1;
        for (int k = 1; k < lead.length && j < bytes.size(); ++k, ++j) {
            const std::uint8_t lo = k == 1 ? lead.second_lo : std::uint8_t{0x80};
            const std::uint8_t hi = k == 1 ? lead.second_hi : std::uint8_t{0xBF};
            if (at(j) < lo || at(j) > hi) break;
        }
        if (j - i == static_cast<std::size_t>(lead.length))
            out.append(bytes.substr(i, j - i));
        else
            out += kReplacement;
        i = j;
    }
    return out;
}

}  // namespace shell
