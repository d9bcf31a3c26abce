#pragma once
// Content-security-policy hash sources for the scripts the frontend ships.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace shell::codegen {

// Scripts are the assets whose extension is "js" or "mjs".
bool is_script_key(std::string_view key);

// "'sha256-<base64>'" over the text with every CRLF turned into LF, as the page sees it once
// parsed: 53 characters.
std::string script_hash_source(std::span<const std::uint8_t> text);

}  // namespace shell::codegen
