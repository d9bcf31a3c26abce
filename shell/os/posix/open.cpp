#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "shell/os/open.hpp"

extern char** environ;

namespace shell::os {

namespace {

bool in_path(std::string_view program) {
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "/usr/bin:/bin";
    while (!folders.empty()) {
        const auto end = folders.find(':');
        std::string candidate(folders.substr(0, end));
        if (candidate.empty()) candidate = ".";
        candidate.append("/").append(program);
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        if (end == std::string_view::npos) break;
        folders.remove_prefix(end + 1);
    }
    return false;
}

}  // namespace

// The handler may run as long as what it opens (xdg-open waits for some browsers), so a shell
// that ends at once starts it in the background: it is nobody's child to wait for, and neither a
// thread nor a zombie is left. The target is the script's argument, never part of its text.
Result<void> open_with_system(const std::string& target) {
    if (!in_path("xdg-open")) return make_error("open_failed", "could not start xdg-open: not found in PATH");
    std::string shell = "/bin/sh", flag = "-c", script = "xdg-open \"$1\" &", name = "sh", argument = target;
    char* argv[] = {shell.data(), flag.data(), script.data(), name.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (int rc = posix_spawn(&pid, shell.c_str(), nullptr, nullptr, argv, environ); rc != 0)
        return make_error("open_failed", "could not start xdg-open: " + std::string(std::strerror(rc)));
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return make_error("open_failed", "could not start xdg-open");
    return {};
}

}  // namespace shell::os
