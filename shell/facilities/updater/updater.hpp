#pragma once
// The updater: check, verified download and installation, put together from the settings, the
// application's identity and the platform it runs on.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "download.hpp"
#include "install_plan.hpp"
#include "installer_start.hpp"
#include "platform.hpp"
#include "update_check.hpp"
#include "update_registry.hpp"
#include "updater_settings.hpp"

namespace shell::facilities::updater {

// The User-Agent of every request is "<product token>/<version>" of this facility.
inline constexpr std::string_view kUserAgentProduct = "shell-updater";
inline constexpr std::string_view kUpdaterVersion = "1.0.0";

struct UpdaterConfig {
    std::string product_name;  // names the installer's temporary directory and file
    SemVer current_version;
    UpdaterSettings settings;
};

// What the updater takes from the running process; tests replace parts of it.
struct UpdaterEnvironment {
    Target target = current_target();
    InstallerKind installer_kind = current_installer_kind();
    std::filesystem::path temp_root;         // default: the system's temporary folder
    std::vector<std::string> app_arguments;  // default: this process's, after the program path
    std::optional<std::string> system_root;  // default: SYSTEMROOT
    std::filesystem::path install_dir;       // default: the directory of this executable
    std::shared_ptr<InstallerStarter> starter;
    // Ends the application once the installer is started. The default leaves at once with the
    // given code, without the application's own exit handling.
    std::function<void(int)> end_process;

    static UpdaterEnvironment from_process();
};

// The arguments this process was started with, after the program path.
std::vector<std::string> current_process_arguments();
// The directory holding this process's executable (empty when it cannot be told).
std::filesystem::path current_executable_directory();

class Updater {
public:
    Updater(UpdaterConfig config, UpdaterEnvironment environment);

    std::string user_agent() const;
    std::vector<std::string> platform_keys() const;

    // Also removes what the installers of earlier runs were written into (install_plan.hpp).
    Result<std::optional<AvailableUpdate>> check() const;
    // The download with its signature checked, and the signature's trusted comment checked to name
    // the manifest's version and file; nothing of it is kept when a check fails.
    Result<std::vector<std::uint8_t>> download(const AvailableUpdate& update,
                                               const DownloadEventSink& on_event) const;
    // Writes the installer, starts it and ends the process. Returns only when ending the process
    // does not end it (tests), with the plan that was carried out.
    Result<InstallPlan> install(const AvailableUpdate& update,
                                std::span<const std::uint8_t> verified_payload) const;

    UpdateRegistry& registry() { return registry_; }
    // Stops downloads in progress and refuses new ones, so that the application can end.
    void stop() { stopping_ = true; }

private:
    HttpTimeouts timeouts() const;

    UpdaterConfig config_;
    UpdaterEnvironment environment_;
    InstallMode mode_ = InstallMode::Passive;
    UpdateRegistry registry_;
    std::atomic<bool> stopping_ = false;
};

}  // namespace shell::facilities::updater
