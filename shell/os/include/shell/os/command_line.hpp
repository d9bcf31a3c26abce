#pragma once
// The Windows command line is one string each program splits itself; these are the rules its
// usual parser (CommandLineToArgvW, the C runtime) reads back. Portable: the updater quotes
// installer arguments with them on every system.
#include <span>
#include <string>
#include <string_view>

namespace shell::os {

// Quoting that the Windows command-line parser reads back as the same single argument.
std::string quote_windows_argument(std::string_view argument);

// The arguments quoted and joined by single spaces.
std::string windows_command_line(std::span<const std::string> arguments);

}  // namespace shell::os
