#pragma once
// What the running process knows of itself.
#include <filesystem>
#include <string>
#include <vector>

#include "shell/result.hpp"

namespace shell::os {

// The running executable's full path.
Result<std::filesystem::path> executable_path();

// The arguments this process was started with, the program first (as the system holds them:
// Linux /proc/self/cmdline, Windows the command line split by CommandLineToArgvW, in UTF-8).
std::vector<std::string> own_arguments();

long long process_id();

}  // namespace shell::os
