#pragma once
// How each kind of installer is started for an update: pure functions, so that the exact
// arguments can be checked on any system.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/os/command_line.hpp"

namespace shell::facilities::updater {

enum class InstallMode { Passive, Quiet, BasicUi };

// "passive", "quiet", "basicUi".
std::optional<InstallMode> parse_install_mode(std::string_view text);

struct InstallerLaunch {
    std::string program;
    // Windows: command-line tokens, already quoted; the shell's "open" call receives them joined
    // by single spaces (`windows_parameters`). Linux: the argv entries after the program.
    std::vector<std::string> arguments;
};

// Quoting that the Windows command-line parser reads back as the same single argument.
using os::quote_windows_argument;
// An MSI property value on the msiexec command line: in double quotes, inner quotes doubled.
std::string quote_msi_property(std::string_view value);
std::string windows_parameters(const InstallerLaunch& launch);

// The setup program: the mode's switches, "/UPDATE", "/ARGS", the application's own arguments
// (quoted), then the extra installer arguments (taken as they are).
InstallerLaunch nsis_launch(const std::string& installer, InstallMode mode,
                            std::span<const std::string> app_arguments,
                            std::span<const std::string> extra = {});

// msiexec from <SYSTEMROOT>\System32, or from the search path when SYSTEMROOT is not set.
InstallerLaunch msi_launch(const std::string& package, InstallMode mode,
                           std::span<const std::string> app_arguments,
                           const std::optional<std::string>& system_root,
                           std::span<const std::string> extra = {});

// The self-extracting archive: its own switch to stay out of any terminal window, then after
// "--" the install script's arguments: the mode's switches, "--update", "--install-dir" with the
// directory of the running installation (when known), "--args" and the application's own
// arguments.
InstallerLaunch makeself_launch(const std::string& installer, InstallMode mode,
                                std::span<const std::string> app_arguments,
                                const std::string& install_dir = {});

}  // namespace shell::facilities::updater
