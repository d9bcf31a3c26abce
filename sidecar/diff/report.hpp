#pragma once
// The comparison in the forms people take away: JSON (pages and `ifc-diff --json`), a
// self-contained HTML file, and a BCF archive with one topic per group of changes.
#include <string>

#include <nlohmann/json.hpp>

#include "diff/comparison.hpp"

namespace ifc_sidecar::diff {

struct ComparedFiles {
    std::string old_file, new_file;
    Comparison comparison;
};

nlohmann::json to_json(const ComparedFiles& compared);
std::string to_html(const ComparedFiles& compared);
// Throws std::runtime_error when the archive cannot be built.
std::string to_bcf(const ComparedFiles& compared);

}  // namespace ifc_sidecar::diff
