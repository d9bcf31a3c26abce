#pragma once
#include <cstdint>
#include <filesystem>
#include <span>

#include "shell/result.hpp"

namespace shell::facilities::updater {

// Unpacks a ZIP archive held in memory into an existing directory. Entries that would land
// outside it (absolute names, "..") make the whole archive invalid. Error code "invalid_archive".
Result<void> extract_zip(std::span<const std::uint8_t> archive, const std::filesystem::path& directory);

}  // namespace shell::facilities::updater
