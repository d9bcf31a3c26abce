// IFC versions and cardinality: what a specification says about itself.
#include "ids/audit/rule_families.hpp"

namespace ifc_sidecar::ids::audit {

void check_versions(const SpecificationContext& context, Findings& findings) {
    for (const auto& version : context.spec().ifc_versions)
        if (version != "IFC2X3" && version != "IFC4" && version != "IFC4X3_ADD2")
            findings.add(Code::UnknownIfcVersion,
                         {.found = version, .expected = "IFC2X3, IFC4, IFC4X3_ADD2"});
}

void check_cardinality(const SpecificationContext& context, Findings& findings) {
    const Specification& spec = context.spec();
    if (spec.max_occurs >= 0 && spec.min_occurs > spec.max_occurs) {
        findings.add(Code::MinAboveMax,
                     {.found = std::to_string(spec.min_occurs) + ".." + std::to_string(spec.max_occurs)});
        return;
    }
    if (spec.max_occurs == 0 && !spec.requirements.empty()) findings.add(Code::ProhibitedWithRequirements);
}

}  // namespace ifc_sidecar::ids::audit
