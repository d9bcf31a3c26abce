// partOf: the relation named must be able to hold the applicable class as its part and the
// facet's class as its whole, as the relation's attributes in the schema declare them.
#include <algorithm>
#include <array>

#include "ids/audit/rule_families.hpp"

namespace ifc_sidecar::ids::audit {

namespace {

struct RelationRoles {
    std::string_view relation;  // as IDS names it
    std::string_view whole;     // the relation's attribute that holds the whole
    std::string_view part;      // ... and the part(s)
};

constexpr std::array<RelationRoles, 6> kRelations = {{
    {"IFCRELAGGREGATES", "RelatingObject", "RelatedObjects"},
    {"IFCRELNESTS", "RelatingObject", "RelatedObjects"},
    {"IFCRELASSIGNSTOGROUP", "RelatingGroup", "RelatedObjects"},
    {"IFCRELCONTAINEDINSPATIALSTRUCTURE", "RelatingStructure", "RelatedElements"},
    {"IFCRELVOIDSELEMENT", "RelatingBuildingElement", "RelatedOpeningElement"},
    {"IFCRELFILLSELEMENT", "RelatingOpeningElement", "RelatedBuildingElement"},
}};

// Whether a value of the named type can be an instance of `def` (selects followed to their members).
bool can_hold(const ifc::Schema& schema, const std::string& type_name, const ifc::EntityDef& def,
              int depth = 0) {
    std::string upper = ifc::to_upper(type_name);
    if (const auto* entity = schema.entity(upper)) return def.is_a(*entity);
    const auto* type = schema.type(upper);
    if (!type || type->kind != ifc::TypeDef::Kind::Select || depth > 8) return false;
    return std::any_of(type->values.begin(), type->values.end(),
                       [&](const std::string& member) { return can_hold(schema, member, def, depth + 1); });
}

// Whether `relation` in `schema` can hold `part` as its part (or `whole` as its whole).
bool role_holds(const ifc::Schema& schema, const RelationRoles& roles, std::string_view role,
                const ifc::EntityDef& def) {
    const auto* relation = schema.entity(roles.relation);
    if (!relation) return false;
    auto index = relation->attribute_index(role);
    return index && can_hold(schema, relation->attributes[*index].type.name, def);
}

std::string names_of_relations_holding(const ifc::Schema& schema, const ifc::EntityDef& part,
                                       const ifc::EntityDef& whole) {
    std::string out;
    for (const auto& roles : kRelations)
        if (role_holds(schema, roles, roles.part, part) && role_holds(schema, roles, roles.whole, whole))
            out += (out.empty() ? "" : ", ") + std::string(roles.relation);
    return out;
}

}  // namespace

void check_part_of(const SpecificationContext& context, Findings& findings) {
    for (const ifc::Schema* schema : context.schemas()) {
        auto parts = context.applicable_classes(*schema);
        if (!context.applicable_entity() || !context.applicable_entity()->name.literals()) continue;
        for_each_facet(context.spec(), [&](Section section, std::size_t index, const Facet& facet) {
            const auto* part_of = std::get_if<PartOfFacet>(&facet);
            if (!part_of || part_of->cardinality == Cardinality::Prohibited) return;
            auto wholes = part_of->entity.name.literals();
            if (!wholes) return;
            for (const auto& whole_name : *wholes) {
                const ifc::EntityDef* whole = schema->entity(whole_name);
                if (!whole) continue;  // the names rule reports it
                for (const ifc::EntityDef* part : parts) {
                    if (part_of->relation.empty()) {
                        // Up a chain of any relations: the part must be a part of something, the
                        // whole a whole of something.
                        bool as_part = std::any_of(kRelations.begin(), kRelations.end(), [&](const auto& r) {
                            return role_holds(*schema, r, r.part, *part);
                        });
                        bool as_whole = std::any_of(kRelations.begin(), kRelations.end(), [&](const auto& r) {
                            return role_holds(*schema, r, r.whole, *whole);
                        });
                        if (!as_part || !as_whole)
                            findings.add(
                                Code::PartOfNeverHolds, section, index, "entity",
                                {.ifc_class = part->upper, .name = whole->upper, .version = schema->name()});
                        continue;
                    }
                    auto roles = std::find_if(kRelations.begin(), kRelations.end(),
                                              [&](const auto& r) { return r.relation == part_of->relation; });
                    if (roles == kRelations.end()) continue;  // the schema of IDS refuses it
                    if (!role_holds(*schema, *roles, roles->part, *part) ||
                        !role_holds(*schema, *roles, roles->whole, *whole)) {
                        std::string allowed = names_of_relations_holding(*schema, *part, *whole);
                        findings.add(Code::RelationNotAllowed, section, index, "relation",
                                     {.found = part_of->relation,
                                      .expected = allowed,
                                      .ifc_class = part->upper,
                                      .name = whole->upper,
                                      .version = schema->name()});
                    }
                }
            }
        });
    }
}

}  // namespace ifc_sidecar::ids::audit
