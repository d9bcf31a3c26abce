#pragma once
// What the command line asks of the application: the files to open, in order (the menu entry
// passes the files chosen in the file manager the same way).
#include <string>
#include <vector>

namespace tarvela {

struct LaunchArguments {
    std::vector<std::string> files;
    // Options the application does not know; they are reported and otherwise ignored.
    std::vector<std::string> unknown_options;
};

// Every argument after the program's name is a file, except options ("--" and a name) before a
// lone "--", which ends them so that a file whose name starts with "--" can still be named.
// "--automation" is the shell's own. Empty arguments name nothing.
LaunchArguments parse_launch_arguments(int argc, const char* const* argv);

}  // namespace tarvela
