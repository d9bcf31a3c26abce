/*
 * Decodes minisign public keys and signatures and checks downloaded data against them with
 * libsodium. Both inputs are Base64 twice over: the outer layer wraps the whole file text, and the
 * key and signature lines inside are Base64 again. The decoders check only the layout and copy the
 * fields into fixed-size arrays; the cryptographic proof is left to verify, which compares key
 * ids, then checks the global signature, then the data signature. A decoded trusted comment
 * therefore proves nothing until verify has succeeded.
 */
#include "minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "base64.hpp"

namespace shell::facilities::updater {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
// The trailing space belongs to the prefix, as what follows its full length is taken as the signed
// comment text.
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

Error invalid_key(const std::string& why) {
    return make_error("invalid_public_key", "invalid updater public key: " + why);
}
Error invalid_signature(const std::string& why) {
    return make_error("invalid_signature", "invalid signature: " + why);
}

// sodium_init gives 0 on the first start, 1 when already started and -1 on failure, so both
// non-negative results mean ready.
bool ensure_sodium() {
    // Safe to call from several threads and more than once.
    return sodium_init() >= 0;
}

// Splits the file text into lines, dropping the line feed and a carriage return before it.
std::vector<std::string_view> lines_of(std::string_view text) {
    // The views point into `text`, which must outlive them. A final line feed adds no empty line:
    // "a\r\nb\n" gives "a" and "b".
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::optional<std::string> decode_file_text(std::string_view base64_file) {
    auto bytes = decode_base64(base64_file);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::string key_id_hex(const KeyId& id) {
    // Minisign shows key ids as the little-endian 64-bit number they encode, in upper-case hex
    // without leading zeros.
    std::string out;
    char digits[3];
    // Walks from the last byte to the first: 01 00 00 00 00 00 AB 00 becomes "00AB000000000001",
    // then "AB000000000001" once the leading zeros are cut. An id of zeros only gives "0".
    for (auto it = id.rbegin(); it != id.rend(); ++it) {
        std::snprintf(digits, sizeof digits, "%02X", *it);
        out += digits;
    }
    const auto first = out.find_first_not_of('0');
    return first == std::string::npos ? "0" : out.substr(first);
}

Result<MinisignPublicKey> decode_public_key(std::string_view base64_file) {
    const auto text = decode_file_text(base64_file);
    if (!text) return invalid_key("not Base64");
    const auto lines = lines_of(*text);
    if (lines.size() < 2 || !starts_with(lines[0], kUntrustedPrefix))
        return invalid_key("not a minisign public key file");
    const auto key = decode_base64(lines[1]);
    // 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the Ed25519 key, hence the
    // copies from offsets 2 and 10.
    if (!key || key->size() != 42) return invalid_key("the key line is not a minisign public key");
    if ((*key)[0] != 'E' || (*key)[1] != 'd') return invalid_key("unsupported key algorithm");
    MinisignPublicKey out;
    std::copy_n(key->begin() + 2, out.key_id.size(), out.key_id.begin());
    std::copy_n(key->begin() + 10, out.key.size(), out.key.begin());
    return out;
}

Result<MinisignSignature> decode_signature(std::string_view base64_file) {
    const auto text = decode_file_text(base64_file);
    if (!text) return invalid_signature("not Base64");
    const auto lines = lines_of(*text);
    // Four lines are needed: untrusted comment, signature, trusted comment, global signature.
    // Further lines are ignored.
    if (lines.size() < 4) return invalid_signature("not a minisign signature file");
    if (!starts_with(lines[0], kUntrustedPrefix)) return invalid_signature("missing the untrusted comment");
    if (!starts_with(lines[2], kTrustedPrefix)) return invalid_signature("missing the trusted comment");

    const auto sig = decode_base64(lines[1]);
    // 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the signature.
    if (!sig || sig->size() != 74) return invalid_signature("the signature line is malformed");
    MinisignSignature out;
    // Only the case of the second letter tells the two algorithms apart: "Ed" signs the data
    // itself, "ED" its hash.
    if ((*sig)[0] == 'E' && (*sig)[1] == 'd')
        out.algorithm = SignatureAlgorithm::Legacy;
    else if ((*sig)[0] == 'E' && (*sig)[1] == 'D')
        out.algorithm = SignatureAlgorithm::Prehashed;
    else
        return invalid_signature("unsupported signature algorithm");
    std::copy_n(sig->begin() + 2, out.key_id.size(), out.key_id.begin());
    std::copy_n(sig->begin() + 10, out.signature.size(), out.signature.begin());

    // Copied into a string because the line views end with the local `text`.
    out.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
    // Unlike the signature line, this one holds the bare 64 bytes, with no algorithm or key id in
    // front.
    const auto global = decode_base64(lines[3]);
    if (!global || global->size() != out.global_signature.size())
        return invalid_signature("the global signature line is malformed");
    std::copy(global->begin(), global->end(), out.global_signature.begin());
    return out;
}

Result<void> verify(const MinisignPublicKey& key, const MinisignSignature& signature,
                    std::span<const std::uint8_t> data) {
    if (!ensure_sodium())
        return make_error("signature_verification_failed", "the crypto library did not start");
    // Comparing ids first gives a mismatched key its own error code; matching ids prove nothing by
    // themselves, so the checks below still decide.
    if (signature.key_id != key.key_id)
        return make_error("signature_key_mismatch",
                          "the signature was made with key " + key_id_hex(signature.key_id) +
                              ", not with the updater key " + key_id_hex(key.key_id));

    // The trusted comment is bound to the signature by the global signature.
    std::vector<std::uint8_t> global_message(signature.signature.begin(), signature.signature.end());
    // The signed message is the 64 signature bytes followed directly by the comment, with no
    // prefix, separator or line end; a single extra byte would make the check fail.
    global_message.insert(global_message.end(), signature.trusted_comment.begin(),
                          signature.trusted_comment.end());
    if (crypto_sign_verify_detached(signature.global_signature.data(), global_message.data(),
                                    global_message.size(), key.key.data()) != 0)
        return make_error("signature_verification_failed", "the global signature does not verify");

    int verdict = -1;
    if (signature.algorithm == SignatureAlgorithm::Prehashed) {
        // BYTES_MAX is 64, which makes this BLAKE2b-512 without a key. The length is part of the
        // hash, so a shorter output would not match.
        std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
        crypto_generichash(hash.data(), hash.size(), data.data(), data.size(), nullptr, 0);
        verdict =
            crypto_sign_verify_detached(signature.signature.data(), hash.data(), hash.size(), key.key.data());
    } else {
        verdict =
            crypto_sign_verify_detached(signature.signature.data(), data.data(), data.size(), key.key.data());
    }
    if (verdict != 0)
        return make_error("signature_verification_failed", "the signature does not match the data");
    return {};
}

Result<std::string> verify_minisign(std::string_view base64_public_key, std::string_view base64_signature,
                                    std::span<const std::uint8_t> data) {
    // The key is decoded first, so when both texts are malformed the caller sees
    // "invalid_public_key".
    auto key = decode_public_key(base64_public_key);
    if (!key) return key.error();
    auto signature = decode_signature(base64_signature);
    if (!signature) return signature.error();
    if (auto verified = verify(*key, *signature, data); !verified) return verified.error();
    return std::move(signature->trusted_comment);
}

}  // namespace shell::facilities::updater
