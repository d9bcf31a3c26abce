#pragma once
// Whole-file reads and writes for the build step. Writes leave an unchanged file untouched so
// that the build tool does not recompile what did not change.
#include <filesystem>
#include <string_view>

#include "shell/assets.hpp"
#include "shell/result.hpp"

namespace shell::codegen {

Result<Bytes> read_file(const std::filesystem::path& path);

// Writes through a temporary file and a rename, so an interrupted run never leaves a partial
// file behind. Answers whether the file was (re)written.
Result<bool> write_file_if_changed(const std::filesystem::path& path, std::span<const std::uint8_t> content);
Result<bool> write_file_if_changed(const std::filesystem::path& path, std::string_view content);

}  // namespace shell::codegen
