/*
 * Answers questions about the running process from /proc and getpid.
 */
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "shell/os/self.hpp"

namespace shell::os {

Result<std::filesystem::path> executable_path() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return make_error("self", "cannot locate the executable: " + error.message());
    return path;
}

std::vector<std::string> own_arguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    // An unreadable or empty file gives an empty list.
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each argument ends in a NUL, the last one included.
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start < all.size()) {
        const auto end = all.find('\0', start);
        // An empty argument is kept: a NUL NUL b NUL gives a, an empty string and b. Without a
        // final NUL, end is npos and substr takes the rest.
        arguments.push_back(all.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return arguments;
}

long long process_id() {
    return ::getpid();
}

}  // namespace shell::os
