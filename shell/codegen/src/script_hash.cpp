/*
 * Recognises script files by name and builds the quoted 'sha256-...' source that a
 * Content-Security-Policy uses to allow a script by its content.
 */
#include "shell/codegen/script_hash.hpp"

#include <sodium.h>

#include <array>
#include <stdexcept>
#include <vector>

namespace shell::codegen {

bool is_script_key(std::string_view key) {
    const auto slash = key.rfind('/');
    // Only the part after the last slash counts, so "lib.js/readme" is not a script. The suffix
    // test is case-sensitive.
    const auto name = slash == std::string_view::npos ? key : key.substr(slash + 1);
    return name.ends_with(".js") || name.ends_with(".mjs");
}

std::string script_hash_source(std::span<const std::uint8_t> text) {
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium could not be initialised");

    std::vector<std::uint8_t> normalised;
    normalised.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Drops the CR of a CRLF pair, so both line-ending styles give the same hash. A CR with no
        // LF after it is kept.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        normalised.push_back(text[i]);
    }

    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), normalised.data(), normalised.size());

    std::array<char, sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)>
        b64{};
    // The buffer holds 44 characters for the 32-byte digest plus the closing zero that the string
    // constructor below relies on.
    sodium_bin2base64(b64.data(), b64.size(), digest.data(), digest.size(), sodium_base64_VARIANT_ORIGINAL);
    return "'sha256-" + std::string(b64.data()) + "'";
}

}  // namespace shell::codegen
