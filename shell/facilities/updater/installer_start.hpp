#pragma once
// Starting the installer: the one step of an update that depends on the operating system, which
// shell/os/detached.hpp takes care of.
#include <memory>

#include "installer_arguments.hpp"
#include "shell/result.hpp"

namespace shell::facilities::updater {

// Starts the installer without waiting for it and without reporting whether it started: the
// application ends right after, whatever happens.
class InstallerStarter {
public:
    virtual ~InstallerStarter() = default;
    virtual void start(const InstallerLaunch& launch) = 0;
};

// Linux: a new session of its own (so it outlives this process and its terminal), standard input
// from /dev/null, default signal handling, this process's environment. Windows: the shell's
// "open" verb on `launch.program` with `windows_parameters(launch)`, the window shown normally;
// the shell asks for elevation when the installer wants it, and a refusal goes unreported.
class DetachedInstallerStarter final : public InstallerStarter {
public:
    void start(const InstallerLaunch& launch) override { (void)start_detached(launch); }
    // The installer's process id.
    static Result<long long> start_detached(const InstallerLaunch& launch);
};

// The starter for the system this was compiled for.
std::shared_ptr<InstallerStarter> make_system_installer_starter();

}  // namespace shell::facilities::updater
