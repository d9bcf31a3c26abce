#pragma once
// The application's configuration document, read and checked at build time. Paths in it are
// relative to the folder that holds the document.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.hpp"
#include "shell/semver.hpp"

namespace shell::codegen {

struct FacilitySection {
    std::string name;
    std::string json;  // compact JSON text of the section
};

struct PackageSection {
    std::string short_name;
    std::vector<std::string> authors;
    std::string description;
};

struct ContextConfig {
    std::filesystem::path document;  // the configuration file itself, when read from disk
    std::filesystem::path base_dir;  // where the document's relative paths start
    std::string product_name;
    std::string version;  // as written; always a valid semantic version
    SemVer semver;
    std::string identifier;
    PackageSection package;
    std::filesystem::path frontend_dir;  // resolved against the document's folder
    bool global_bridge = false;
    std::string content_security_policy;  // empty: none
    bool isolation_frame = false;
    bool script_hashing = true;
    std::vector<std::string> bundle_icons;  // as written in the document
    std::vector<std::string> external_binaries;
    std::vector<FacilitySection> facilities;  // in name order

    std::filesystem::path resolve(std::string_view relative) const;
};

// `base_dir` is the folder the document's relative paths start from.
Result<ContextConfig> parse_config(std::string_view json_text, const std::filesystem::path& base_dir);
Result<ContextConfig> read_config(const std::filesystem::path& document);

}  // namespace shell::codegen
