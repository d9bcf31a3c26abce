#pragma once
// Applies IDS specifications to a model: which elements each specification applies to, which of
// them meet its requirements, and for each failure the requirement and the reason in Spanish.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ids/document.hpp"
#include "ifc/relations.hpp"

namespace ifc_sidecar::ids {

struct ElementFailure {
    std::uint64_t id = 0;
    std::string global_id;
    std::string ifc_class;  // as the schema spells it (IfcWall)
    std::string name;
    std::string requirement;  // Spanish, what was asked
    std::string reason;       // Spanish, why this element does not meet it
};

// NotApplicable: written for other IFC versions than the model's; Invalid: the audit found
// problems in it, so it was not checked. Neither counts as failed.
enum class SpecificationStatus { Passed, Failed, NotApplicable, Invalid };

struct SpecificationResult {
    std::string name;
    std::string description;
    std::string identifier;
    std::vector<std::string> ifc_versions;
    std::string applicability;  // Spanish summary of the applicability
    std::string cardinality;    // "obligatoria", "opcional", "prohibida"
    SpecificationStatus status = SpecificationStatus::Passed;
    std::string status_reason;  // Spanish, when the status is not decided by elements alone
    std::size_t applicable = 0;
    std::size_t passed = 0;
    std::size_t failed = 0;
    std::vector<ElementFailure> failures;  // one entry per failing element and requirement
    // Every applicable element by outcome, once each, in model order: what the 3D view colours.
    std::vector<std::string> failing_global_ids;
    std::vector<std::string> passing_global_ids;
    std::vector<audit::Problem> problems;  // Invalid: what the audit found
};

struct CheckReport {
    std::string ids_title;
    std::string schema;
    std::vector<SpecificationResult> specifications;
    std::vector<audit::Problem> problems;  // of the document rather than one specification
    // No specification failed and nothing is invalid.
    bool all_passed() const;
    bool any_invalid() const;
};

struct CheckOptions {
    // Check specifications written for other IFC versions than the model's as well, rather than
    // reporting them not applicable.
    bool any_version = false;
};

// `progress` (optional) is told each specification as it starts: (index, count). A specification
// with a problem in `problems` (the reader's) is reported invalid, and the others are checked.
CheckReport check(const ifc::Relations& relations, const IdsDocument& document,
                  const std::vector<audit::Problem>& problems,
                  const std::function<void(std::size_t, std::size_t)>& progress = {},
                  CheckOptions options = {});
CheckReport check(const ifc::Relations& relations, const IdsDocument& document,
                  const std::function<void(std::size_t, std::size_t)>& progress = {});

// The status words of the report ("aprobada", "suspendida", "no aplicable", "no válida") and
// the status names of the JSON report ("passed", "failed", "notApplicable", "invalid").
std::string status_word(SpecificationStatus status);
std::string status_name(SpecificationStatus status);

}  // namespace ifc_sidecar::ids
