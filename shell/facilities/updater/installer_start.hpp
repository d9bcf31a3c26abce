#pragma once
// Starting the installer: the one step of an update that depends on the operating system.
#include <memory>

#include "installer_arguments.hpp"

#if !defined(_WIN32)
#include <sys/types.h>

#include <optional>
#endif

namespace shell::facilities::updater {

// Starts the installer without waiting for it and without reporting whether it started: the
// application ends right after, whatever happens.
class InstallerStarter {
public:
    virtual ~InstallerStarter() = default;
    virtual void start(const InstallerLaunch& launch) = 0;
};

#if defined(_WIN32)
// Windows: the shell's "open" verb on `launch.program` with `windows_parameters(launch)`, the
// window shown normally. The shell asks for elevation when the installer wants it; a refusal
// goes unreported.
class ShellOpenStarter final : public InstallerStarter {
public:
    void start(const InstallerLaunch& launch) override;
};
#else
// Linux: a new session of its own (so it outlives this process and its terminal), standard input
// from /dev/null, default signal handling, this process's environment.
class DetachedSpawnStarter final : public InstallerStarter {
public:
    void start(const InstallerLaunch& launch) override { (void)spawn_detached(launch); }
    // The child's id, or nothing when it could not be started.
    static std::optional<pid_t> spawn_detached(const InstallerLaunch& launch);
};
#endif

// The starter for the system this was compiled for.
std::shared_ptr<InstallerStarter> make_system_installer_starter();

}  // namespace shell::facilities::updater
