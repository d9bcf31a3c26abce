#pragma once
// One comparison as the command line and the engine run it: both versions read through the model
// layer, then compared.
#include <optional>
#include <string>

#include "diff/report.hpp"

namespace ifc_sidecar::diff {

struct VersionFile {
    std::string name;
    std::string bytes;
};

struct DiffOutcome {
    std::optional<ComparedFiles> compared;  // empty when a version cannot be read
    std::string failed_file;                // the version that could not be read
    std::string es, en;                     // why
};

// The bytes are taken over by the models.
DiffOutcome compare_files(VersionFile old_version, VersionFile new_version,
                          const CompareOptions& options = {});

}  // namespace ifc_sidecar::diff
