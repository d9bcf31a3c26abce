#include "base64.hpp"

#include <sodium.h>

namespace shell::facilities::updater {

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
    std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    // libsodium stops at the first character outside the alphabet; the whole text must be Base64.
    if (end != text.data() + text.size()) return std::nullopt;
    out.resize(length);
    return out;
}

}  // namespace shell::facilities::updater
