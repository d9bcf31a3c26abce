#pragma once
// Turning a verified download into an installer on disk and the way to start it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "installer_arguments.hpp"
#include "platform.hpp"
#include "shell/result.hpp"

namespace shell::facilities::updater {

struct InstallRequest {
    OsFamily os = OsFamily::Linux;
    std::string product_name;
    std::string version;  // the new version
    InstallMode mode = InstallMode::Passive;
    std::vector<std::string> app_arguments;  // the running application's, after its program path
    std::filesystem::path temp_root;         // the system's temporary folder
    std::optional<std::string> system_root;  // Windows: SYSTEMROOT
    // Linux: the directory the running executable was installed in, for the installer to
    // replace; empty when unknown.
    std::filesystem::path install_dir;
    // What the installer taken from a ZIP download may expand to.
    std::uint64_t max_extracted_bytes = 1024ull * 1024 * 1024;
};

struct InstallPlan {
    std::filesystem::path directory;  // "<product>-<version>-updater-XXXXXX" in the temporary folder
    std::filesystem::path installer;
    InstallerLaunch launch;
};

// A new directory "<product>-<version>-updater-" plus six random characters under `root`.
Result<std::filesystem::path> make_update_directory(const std::filesystem::path& root,
                                                    const std::string& product, const std::string& version);

// Windows takes a ZIP (first top-level ".exe" or ".msi"), an executable or an MSI package;
// Linux a ZIP (first top-level ".run") or a self-extracting archive. Of a ZIP only that entry is
// written, and an archive zip_extract.hpp refuses ("invalid_archive") writes nothing. Anything else fails
// with "invalid_update_format"; disk failures with "write_failed"; on Linux, an installation folder this
// process may not write with "install_dir_not_writable", before anything is written. Neither the directory
// nor the installer is removed afterwards: the installer runs after this process has ended.
Result<InstallPlan> prepare_installation(std::span<const std::uint8_t> payload,
                                         const InstallRequest& request);

}  // namespace shell::facilities::updater
