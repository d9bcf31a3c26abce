// Minisign keys and signatures as the updater receives them (Base64 of the file text). The input
// is split at its first NUL byte into a public key and a signature; each is decoded alone, and
// a pair that decodes is checked against a few bytes of data.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "updater/minisign.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace shell::facilities::updater;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto split = input.find('\0');
    const std::string_view key_text = input.substr(0, split);
    const std::string_view signature_text = split == std::string_view::npos ? input : input.substr(split + 1);

    auto key = decode_public_key(key_text);
    auto signature = decode_signature(signature_text);
    if (key && signature) {
        static constexpr std::uint8_t payload[] = {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'};
        (void)verify(*key, *signature, payload);
    }
    return 0;
}
