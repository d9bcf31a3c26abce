#pragma once
// One check as the command line and the engine's HTTP route run it: the IDS documents are read
// and audited first (cheap, and a wrong document is the likelier mistake), then the model.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ids/report.hpp"

namespace ifc_sidecar::ids {

struct NamedBytes {
    std::string name;
    std::string bytes;
};

struct SessionProblem {
    std::string file;
    std::string es;
    std::string en;
    int line = 0;
};

// Checked: every document could be read, though some specifications may be invalid (the report
// says which, with their problems). InvalidIds: a document could not be read at all.
struct SessionOutcome {
    enum class Kind { Checked, InvalidIds, UnreadableModel };
    Kind kind = Kind::Checked;
    ModelReport report;                    // Checked
    std::vector<SessionProblem> problems;  // InvalidIds, UnreadableModel
};

// Stages reported through `progress`: "ids", "model", "relations", "check" (with the
// specification index and count during "check").
using SessionProgress = std::function<void(std::string_view stage, std::size_t done, std::size_t total)>;

// The model's bytes are taken over by the model, which keeps them as its text.
SessionOutcome run_check(const std::string& model_name, std::string model_bytes,
                         const std::vector<NamedBytes>& ids_files, const SessionProgress& progress = {},
                         CheckOptions options = {});

}  // namespace ifc_sidecar::ids
