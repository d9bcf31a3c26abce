#pragma once
// The installer inside a ZIP download. Only the installer entry is ever written, and only after
// every entry name has been found safe on every system the archive could be unpacked on.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace shell::facilities::updater {

struct ZipEntry {
    std::uint64_t index = 0;
    std::string name;
    std::uint64_t size = 0;  // as the archive declares it
};

// Refuses ("invalid_archive") the whole archive when any entry name is absolute, steps outside
// it, is unsafe on Windows (reserved device names such as NUL or COM1, alternate data streams,
// trailing dots or spaces, characters Windows forbids) or repeats another name as Windows
// compares them (case-insensitively, either separator), and when the chosen entry declares more
// than `max_bytes`. Then answers the first top-level file in name order that `is_installer`
// accepts, or nothing.
Result<std::optional<ZipEntry>> find_installer_entry(
    std::span<const std::uint8_t> archive, const std::function<bool(std::string_view)>& is_installer,
    std::uint64_t max_bytes);

// Writes that one entry to `target`, stopping with "invalid_archive" as soon as it expands past
// `max_bytes` whatever it declared; a partly written file is removed.
Result<void> extract_zip_entry(std::span<const std::uint8_t> archive, const ZipEntry& entry,
                               const std::filesystem::path& target, std::uint64_t max_bytes);

}  // namespace shell::facilities::updater
