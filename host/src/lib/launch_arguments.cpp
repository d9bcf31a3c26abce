/*
 * Sorts the command line in a single pass into files and unknown options, keeping the order within
 * each.
 */
#include "launch_arguments.hpp"

#include <string_view>

namespace tarvela {

LaunchArguments parse_launch_arguments(int argc, const char* const* argv) {
    LaunchArguments parsed;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i] ? argv[i] : "";
        if (arg.empty()) continue;
        // For "a --x -- --y" the files are a and --y, and --x is unknown; a single dash, as in -v,
        // makes a file.
        if (!options_ended && arg.substr(0, 2) == "--") {
            if (arg == "--")
                options_ended = true;
            else if (arg != "--automation")
                parsed.unknown_options.emplace_back(arg);
            continue;
        }
        parsed.files.emplace_back(arg);
    }
    return parsed;
}

}  // namespace tarvela
