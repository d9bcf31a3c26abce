#pragma once
#include <string>
#include <string_view>

namespace shell {

// Lossy UTF-8 repair: every maximal invalid subpart becomes U+FFFD; valid text passes unchanged.
std::string utf8_lossy(std::string_view bytes);

}  // namespace shell
