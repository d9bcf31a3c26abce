#include "installer_start.hpp"

#include "shell/os/detached.hpp"

namespace shell::facilities::updater {

Result<long long> DetachedInstallerStarter::start_detached(const InstallerLaunch& launch) {
    // On Windows the launch's arguments are already command-line tokens (installer_arguments.hpp).
    return os::start_detached({launch.program, launch.arguments, /*windows_args_quoted=*/true});
}

std::shared_ptr<InstallerStarter> make_system_installer_starter() {
    return std::make_shared<DetachedInstallerStarter>();
}

}  // namespace shell::facilities::updater
