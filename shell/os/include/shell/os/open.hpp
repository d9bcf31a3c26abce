#pragma once
#include <string>

#include "shell/result.hpp"

namespace shell::os {

// Hands an address or a path to the desktop's default handler, without a shell in between.
// Linux: xdg-open, reaped in the background; Windows: the shell's "open" verb.
Result<void> open_with_system(const std::string& target);

}  // namespace shell::os
