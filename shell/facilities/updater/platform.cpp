#include "platform.hpp"

#include "shell/os/platform.hpp"

// Packaging locates this array by its unique prefix, 24 bytes long, and writes the installer kind
// ("nsis", "msi", "makeself") over the NUL bytes after it. `volatile` keeps the compiler from
// folding the unpatched content into the code that reads it; `used` keeps it in the binary.
extern "C" {
[[gnu::used]] volatile const char
    shell_installer_kind_stamp[shell::facilities::updater::kInstallerKindStampSize] =
        "@@SHELL-INSTALLER-KIND@@";
}

namespace shell::facilities::updater {

Target current_target() {
    Target target;
    target.os = os::kWindows ? OsFamily::Windows : OsFamily::Linux;
#if defined(__x86_64__) || defined(_M_X64)
    target.arch = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
    target.arch = "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
    target.arch = "i686";
#else
#error "unknown target architecture"
#endif
    return target;
}

std::string_view os_name(OsFamily os) {
    return os == OsFamily::Windows ? "windows" : "linux";
}

std::string_view installer_kind_name(InstallerKind kind) {
    switch (kind) {
        case InstallerKind::Nsis:
            return "nsis";
        case InstallerKind::Msi:
            return "msi";
        case InstallerKind::Makeself:
            return "makeself";
        case InstallerKind::None:
            break;
    }
    return "";
}

std::vector<std::string> platform_keys(const Target& target, InstallerKind kind) {
    const std::string base = std::string(os_name(target.os)) + "-" + target.arch;
    std::vector<std::string> keys;
    if (kind != InstallerKind::None) keys.push_back(base + "-" + std::string(installer_kind_name(kind)));
    keys.push_back(base);
    return keys;
}

InstallerKind parse_installer_kind(std::string_view slot) {
    slot = slot.substr(0, slot.find('\0'));
    for (const auto kind : {InstallerKind::Nsis, InstallerKind::Msi, InstallerKind::Makeself})
        if (slot == installer_kind_name(kind)) return kind;
    return InstallerKind::None;
}

InstallerKind current_installer_kind() {
    char slot[kInstallerKindStampSize - kInstallerKindMarkerSize];
    for (std::size_t i = 0; i < sizeof slot; ++i)
        slot[i] = shell_installer_kind_stamp[kInstallerKindMarkerSize + i];
    return parse_installer_kind(std::string_view(slot, sizeof slot));
}

}  // namespace shell::facilities::updater
