#pragma once
// Starting a program that outlives this process and is never waited for: a new instance of the
// application, an installer.
#include <filesystem>
#include <string>
#include <vector>

#include "shell/result.hpp"

namespace shell::os {

struct DetachedSpec {
    std::filesystem::path program;
    std::vector<std::string> args;  // after the program
    // Windows reads a command line as one string that each program splits itself; installers
    // mix conventions (MSI properties are not quoted like other arguments). When set, `args` are
    // taken as already quoted and joined by single spaces; otherwise each is quoted so that the
    // usual Windows parser reads it back. Other systems pass `args` as they are either way.
    bool windows_args_quoted = false;
};

// POSIX: a session of its own (it outlives this process and its terminal), standard input from
// /dev/null, no signal blocked and the usual ones at their default action, this environment.
// Windows: the shell's "open" verb, window shown normally, so an installer that wants elevation
// gets the system's prompt. Returns the child's process id.
Result<long long> start_detached(const DetachedSpec& spec);

}  // namespace shell::os
