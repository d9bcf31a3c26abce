#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace shell::facilities::updater {

// Standard Base64 with padding; any other character, or a missing or misplaced pad, is refused.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);

}  // namespace shell::facilities::updater
