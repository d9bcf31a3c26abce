// IFC versions and cardinality: what a specification says about itself.
#include "ids/audit/rule_families.hpp"
#include "ids/vocabulary.hpp"

namespace ifc_sidecar::ids::audit {

// An unknown name gets a finding for each time it is listed, and an empty list of versions gives
// none.
void check_versions(const SpecificationContext& context, Findings& findings) {
    for (const auto& version : context.spec().ifc_versions)
        if (!is_ifc_version(version)) {
            std::string known;
            for (auto name : ifc_versions()) known += (known.empty() ? "" : ", ") + std::string(name);
            findings.add(Code::UnknownIfcVersion, {.found = version, .expected = std::move(known)});
        }
}

void check_cardinality(const SpecificationContext& context, Findings& findings) {
    const Specification& spec = context.spec();
    // A negative max_occurs is treated as no upper limit: 2..-1 goes through, 2..1 is reported.
    if (spec.max_occurs >= 0 && spec.min_occurs > spec.max_occurs) {
        findings.add(Code::MinAboveMax,
                     {.found = std::to_string(spec.min_occurs) + ".." + std::to_string(spec.max_occurs)});
        // 1..0 with requirements would meet the next condition too; returning here leaves one
        // finding, the clash of the bounds.
        return;
    }
    if (spec.max_occurs == 0 && !spec.requirements.empty()) findings.add(Code::ProhibitedWithRequirements);
}

}  // namespace ifc_sidecar::ids::audit
