/*
 * Starts an installer as a separate process with posix_spawn, in its own session, with default
 * signal handling and standard input read from /dev/null. The spawn attributes and file actions
 * sit in small owners, so every return path releases them. A setup or spawn call that fails gives
 * an empty result; success gives the process id without waiting for the installer.
 */
#include "installer_start.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace shell::facilities::updater {
namespace {

// Only an initialised object may be destroyed, so `ok` keeps the outcome of init for the
// destructor.
struct SpawnAttributes {
    posix_spawnattr_t value;
    bool ok = posix_spawnattr_init(&value) == 0;
    ~SpawnAttributes() {
        if (ok) posix_spawnattr_destroy(&value);
    }
};

struct SpawnFileActions {
    posix_spawn_file_actions_t value;
    bool ok = posix_spawn_file_actions_init(&value) == 0;
    ~SpawnFileActions() {
        if (ok) posix_spawn_file_actions_destroy(&value);
    }
};

}  // namespace

std::optional<pid_t> DetachedSpawnStarter::spawn_detached(const InstallerLaunch& launch) {
    SpawnAttributes attributes;
    SpawnFileActions actions;
    if (!attributes.ok || !actions.ok) return std::nullopt;

    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    // Ignored signals stay ignored across exec; the installer would otherwise inherit that.
    for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, signal);
    const short flags = POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    // The mask and default set take effect only through their flags.
    if (posix_spawnattr_setflags(&attributes.value, flags) != 0 ||
        posix_spawnattr_setsigmask(&attributes.value, &none) != 0 ||
        posix_spawnattr_setsigdefault(&attributes.value, &defaults) != 0 ||
        posix_spawn_file_actions_addopen(&actions.value, 0, "/dev/null", O_RDONLY, 0) != 0)
        return std::nullopt;

    std::vector<std::string> storage;
    storage.reserve(launch.arguments.size() + 1);
    storage.push_back(launch.program);
    storage.insert(storage.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<char*> argv;
    // Pointers are taken once `storage` is complete, since growth could move the strings.
    for (auto& argument : storage) argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    if (posix_spawn(&pid, launch.program.c_str(), &actions.value, &attributes.value, argv.data(), environ) !=
        0)
        return std::nullopt;
    return pid;
}

std::shared_ptr<InstallerStarter> make_system_installer_starter() {
    return std::make_shared<DetachedSpawnStarter>();
}

}  // namespace shell::facilities::updater
