#pragma once
// Starting the installer: the one step of an update that depends on the operating system.
#include <sys/types.h>

#include <optional>

#include "installer_arguments.hpp"

namespace shell::facilities::updater {

// Starts the installer without waiting for it and without reporting whether it started: the
// application ends right after, whatever happens.
//
// The Windows backend implements this with the shell's "open" verb on `launch.program` and the
// parameters `windows_parameters(launch)`, window shown normally.
class InstallerStarter {
public:
    virtual ~InstallerStarter() = default;
    virtual void start(const InstallerLaunch& launch) = 0;
};

// Linux: a new session of its own (so it outlives this process and its terminal), standard input
// from /dev/null, default signal handling, this process's environment.
class DetachedSpawnStarter final : public InstallerStarter {
public:
    void start(const InstallerLaunch& launch) override { (void)spawn_detached(launch); }
    // The child's id, or nothing when it could not be started.
    static std::optional<pid_t> spawn_detached(const InstallerLaunch& launch);
};

}  // namespace shell::facilities::updater
