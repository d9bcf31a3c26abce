#pragma once
#include <string>

#include "shell/result.hpp"

namespace shell::facilities {

// Hands an address or a path to the desktop's default handler, without a shell in between.
// On Linux that is xdg-open; a Windows build would use the shell's "open" verb.
Result<void> open_with_system(const std::string& target);

}  // namespace shell::facilities
