#pragma once
#include <string>

#include "shell/result.hpp"

namespace shell::os {

// Hands an address or a path to the desktop's default handler, always as one argument: nothing in
// it is ever read as a command.
// Linux: xdg-open, started in the background by a shell that ends at once; Windows: the shell's "open" verb.
Result<void> open_with_system(const std::string& target);

}  // namespace shell::os
