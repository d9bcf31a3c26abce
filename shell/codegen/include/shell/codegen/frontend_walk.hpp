#pragma once
// Collects the files of a frontend directory, plus directories mounted under key prefixes, as
// asset keys in a deterministic order: names sorted byte-wise within each directory, a
// subdirectory's contents taking the place where the subdirectory's name sorts.
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.hpp"

namespace shell::codegen {

struct Overlay {
    std::string prefix;  // "/viewer": a key prefix without a trailing "/"
    std::filesystem::path dir;
};

struct FrontendFile {
    std::string key;  // "/assets/logo.png"
    std::filesystem::path source;
};

// Parses "/prefix=dir" as given on the command line.
Result<Overlay> parse_overlay(std::string_view text);

// Hidden entries (names starting with ".") are skipped. Fails on a missing directory, on a
// name that is not UTF-8, and when two sources claim the same key or a key is both a file and
// a directory.
Result<std::vector<FrontendFile>> walk_frontend(const std::filesystem::path& root,
                                                std::span<const Overlay> overlays);

// The walk order on keys: component by component, each compared byte-wise.
bool walk_order_less(std::string_view a, std::string_view b);

}  // namespace shell::codegen
