/*
 * Leaves an argument bare unless it is empty or contains a listed space character or quote, and
 * builds the line from those pieces.
 */
#include "shell/os/command_line.hpp"

namespace shell::os {

std::string quote_windows_argument(std::string_view argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos)
        return std::string(argument);
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal except right before a quote, where each one must be doubled.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    // The closing quote comes next, so trailing backslashes double too: `a b\` becomes `"a b\\"`.
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

std::string windows_command_line(std::span<const std::string> arguments) {
    std::string line;
    for (const auto& argument : arguments) {
        // Even an empty first argument yields `""`, so an empty line always means nothing was
        // added yet.
        if (!line.empty()) line += ' ';
        line += quote_windows_argument(argument);
    }
    return line;
}

}  // namespace shell::os
