#pragma once
// Which platform entry of a release this build installs: the operating system, the architecture
// and the installer kind that packaging stamped into the executable.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace shell::facilities::updater {

enum class OsFamily { Windows, Linux };

enum class InstallerKind {
    None,      // not stamped, or stamped with a kind this build does not know
    Nsis,      // Windows setup program
    Msi,       // Windows Installer package
    Makeself,  // Linux self-extracting shell archive
};

struct Target {
    OsFamily os = OsFamily::Linux;
    std::string arch;  // "x86_64", "aarch64", ...
};

// The target this executable was compiled for.
Target current_target();

std::string_view os_name(OsFamily os);
std::string_view installer_kind_name(InstallerKind kind);  // "" for None

// The keys tried in a release's "platforms" object, first match wins:
// "<os>-<arch>-<kind>" (only with an installer kind), then "<os>-<arch>".
std::vector<std::string> platform_keys(const Target& target, InstallerKind kind);

// The stamp packaging writes into the executable: a marker, then the kind's name, NUL-padded.
inline constexpr std::size_t kInstallerKindStampSize = 56;
inline constexpr std::size_t kInstallerKindMarkerSize = 24;

// The installer kind stamped into this executable by packaging (None when not stamped).
InstallerKind current_installer_kind();
// The kind named by the content of the stamp slot (NUL-padded text).
InstallerKind parse_installer_kind(std::string_view slot);

}  // namespace shell::facilities::updater
