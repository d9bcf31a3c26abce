/*
 * Starts a second copy of the running program through Linux's /proc: the link to the executable
 * gives the path, the recorded command line gives the arguments, and posix_spawn launches both
 * with the current environment. The call does not wait for the new process.
 */
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "process_facility.hpp"

extern char** environ;

namespace shell::facilities {

namespace {

// Every NUL ends one argument, so "app\0\0-v\0" gives "app", "" and "-v": empty arguments survive.
// The program name stays as the first element.
std::vector<std::string> own_arguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::string current;
    for (char c : all) {
        if (c == '\0') {
            args.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return args;
}

}  // namespace

Result<void> start_new_instance() {
    char exe[PATH_MAX];
    // readlink writes no terminator, so one byte is held back for the NUL added below.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return make_error("restart_failed", "cannot find this executable");
    exe[n] = '\0';
    auto args = own_arguments();
    if (args.empty()) args.emplace_back(exe);
    // These pointers refer into args, which must stay unchanged until posix_spawn returns; the
    // list has to end with a null pointer.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own session: the new instance must not end with this one.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    // posix_spawn returns the error number itself and does not report it through errno.
    int rc = posix_spawn(&pid, exe, nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        return make_error("restart_failed", std::string("cannot start a new instance: ") + std::strerror(rc));
    return {};
}

}  // namespace shell::facilities
