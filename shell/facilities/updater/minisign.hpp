#pragma once
// Minisign public keys and signatures, each handed over as the Base64 of the complete file text,
// and the check of downloaded data against them.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace shell::facilities::updater {

using KeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
    KeyId key_id{};
    std::array<std::uint8_t, 32> key{};
};

enum class SignatureAlgorithm {
    Legacy,     // Ed25519 over the data itself
    Prehashed,  // Ed25519 over the BLAKE2b-512 hash of the data
};

struct MinisignSignature {
    SignatureAlgorithm algorithm = SignatureAlgorithm::Prehashed;
    KeyId key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;  // the text after "trusted comment: "
    std::array<std::uint8_t, 64> global_signature{};
};

// Error codes: "invalid_public_key", "invalid_signature", "signature_key_mismatch",
// "signature_verification_failed".
Result<MinisignPublicKey> decode_public_key(std::string_view base64_file);
Result<MinisignSignature> decode_signature(std::string_view base64_file);
Result<void> verify(const MinisignPublicKey& key, const MinisignSignature& signature,
                    std::span<const std::uint8_t> data);

// The three steps above in one; answers the trusted comment, which is verified only then.
Result<std::string> verify_minisign(std::string_view base64_public_key, std::string_view base64_signature,
                                    std::span<const std::uint8_t> data);

std::string key_id_hex(const KeyId& id);

}  // namespace shell::facilities::updater
