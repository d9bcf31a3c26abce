// Requirements that no element of the applicability can ever meet.
#include <algorithm>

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
        // Predefined types named on both sides must share one; USERDEFINED stands for any name.
        if (!applicable->predefined_type || !required->predefined_type) continue;
        auto allowed = applicable->predefined_type->literals();
        auto asked = required->predefined_type->literals();
        if (!allowed || !asked) continue;
        bool any = std::any_of(asked->begin(), asked->end(), [&](const std::string& type) {
            return type == "USERDEFINED" ||
                   std::find(allowed->begin(), allowed->end(), type) != allowed->end();
        });
        if (!any)
            findings.add(Code::PredefinedTypeNeverMatches, Section::Requirements, i, "predefinedType",
                         {.found = written(*required->predefined_type),
                          .expected = written(*applicable->predefined_type)});
    }
}

}  // namespace ifc_sidecar::ids::audit
