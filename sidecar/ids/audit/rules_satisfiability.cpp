// Requirements that no element of the applicability can ever meet.
#include "ids/audit/rule_families.hpp"

namespace ifc_sidecar::ids::audit {

void check_satisfiability(const SpecificationContext& context, Findings& findings) {
    const EntityFacet* applicable = context.applicable_entity();
    if (!applicable) return;
    auto names = applicable->name.literals();
    if (!names) return;
    const auto& requirements = context.spec().requirements;
    for (std::size_t i = 0; i < requirements.size(); ++i) {
        const auto* required = std::get_if<EntityFacet>(&requirements[i]);
        if (!required) continue;
        // Subclasses do not count as the class: each applicable class must be a required one.
        for (const auto& name : *names)
            if (!required->name.matches_text(name))
                findings.add(Code::ClassNeverMatches, Section::Requirements, i, "name",
                             {.found = written(required->name), .ifc_class = name});
    }
}

}  // namespace ifc_sidecar::ids::audit
