#pragma once
// Turning a verified download into an installer on disk and the way to start it.
#include <chrono>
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
// process may not write with "install_dir_not_writable", before anything is written. A failure after the
// directory was made removes it with everything in it. On success neither the directory nor the
// installer is removed: the installer runs after this process has ended, and
// remove_leftover_update_directories() takes them away at a later start.
Result<InstallPlan> prepare_installation(std::span<const std::uint8_t> payload,
                                         const InstallRequest& request);

// Removes, with everything in them, the directories that make_update_directory() made under `root`
// for `product` (any version) and that nothing has changed for `settle`: an installer started by
// an earlier run, done by now. A link of that name is left alone, as is anything younger, which
// may be an installer still unpacking itself. Failures are ignored: the next start tries again.
void remove_leftover_update_directories(const std::filesystem::path& root, const std::string& product,
                                        std::chrono::seconds settle);

}  // namespace shell::facilities::updater
