// The child program of the OS layer's tests, built for each system the tests run on. The first
// argument picks what it does.
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "shell/os/child.hpp"
#include "shell/os/files.hpp"
#include "shell/os/self.hpp"

namespace {

// A path from UTF-8 text on every system (a narrow string is the ANSI code page on Windows).
std::filesystem::path utf8_path(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// Adds one to the number in `file` `rounds` times, each time under the folder's lock.
int count_under_lock(const std::filesystem::path& directory, int rounds) {
    const auto file = directory / "counter";
    for (int i = 0; i < rounds; ++i) {
        auto lock = shell::os::DirectoryLock::acquire(directory);
        if (!lock) return 3;
        long value = 0;
        std::ifstream(file) >> value;
        std::ofstream(file, std::ios::trunc) << value + 1;
    }
    return 0;
}

// Starts a copy of this program that holds the folder's lock, and ends abruptly once it does:
// the copy must not outlive it.
int orphan_a_lock_holder(const std::filesystem::path& directory) {
    auto self = shell::os::executable_path();
    if (!self) return 3;
    auto holder = shell::os::ChildProcess::start({*self, {"hold-lock", directory.string()}});
    if (!holder) return 3;
    std::string seen;
    std::array<char, 64> buffer{};
    while (seen.find("locked") == std::string::npos) {
        auto n = (*holder)->read(shell::os::OutputStream::Stdout, buffer.data(), buffer.size());
        if (!n || *n == 0) return 3;
        seen.append(buffer.data(), *n);
    }
    std::cout << "ready" << std::endl;
    std::_Exit(0);
}

}  // namespace

int main() {
    // The layer's own reading of the command line, as the application reads its arguments.
    const auto args = shell::os::own_arguments();
    const std::string mode = args.size() > 1 ? args[1] : "";
    if (mode == "speak") {
        std::cout << "to stdout" << std::endl;
        std::cerr << "to stderr" << std::endl;
        return 7;
    }
    if (mode == "args") {
        for (std::size_t i = 2; i < args.size(); ++i) std::cout << '[' << args[i] << "]\n";
        return 0;
    }
    if (mode == "echo-line") {
        std::string line;
        std::getline(std::cin, line);
        std::cout << "got " << line << std::endl;
        return 0;
    }
    if (mode == "block") {
        // Stays until its input ends or it is killed.
        std::string ignored;
        while (std::getline(std::cin, ignored)) {
        }
        return 0;
    }
    if (mode == "write-args" && args.size() > 2) {
        // Written beside and renamed, so that the reader never sees half of it.
        const std::filesystem::path target = utf8_path(args[2]);
        const auto partial = target.string() + ".part";
        {
            std::ofstream out(partial, std::ios::binary);
            for (std::size_t i = 3; i < args.size(); ++i) out << '[' << args[i] << "]\n";
        }
        std::filesystem::rename(partial, target);
        return 0;
    }
    if (mode == "hold-lock" && args.size() > 2) {
        auto lock = shell::os::DirectoryLock::acquire(utf8_path(args[2]));
        if (!lock) return 3;
        std::cout << "locked" << std::endl;
        // Not even the end of its input ends it: only the system may.
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
    if (mode == "orphan" && args.size() > 2) return orphan_a_lock_holder(utf8_path(args[2]));
    if (mode == "count" && args.size() > 3)
        return count_under_lock(utf8_path(args[2]), std::atoi(args[3].c_str()));
    return 64;
}
