#pragma once
// File handling shared by the engine's command-line tools.
#include <optional>
#include <string>

namespace ifc_sidecar::cli {

// The whole file, read straight into a string of its size (pipes and other files without a
// size are copied through a stream); none when it cannot be read.
std::optional<std::string> read_file(const std::string& path);
bool write_file(const std::string& path, const std::string& bytes);
// The file name without its folders, as reports name the files they were made from.
std::string base_name(const std::string& path);

}  // namespace ifc_sidecar::cli
