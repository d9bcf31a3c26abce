// Names of classes, predefined types and attributes, per IFC version the specification names.
#include <algorithm>

#include "ids/audit/rule_families.hpp"
#include "ids/value_kind.hpp"

namespace ifc_sidecar::ids::audit {

namespace {

std::string join(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
    return out;
}

// The values of a class's PredefinedType enumeration; empty when it has none.
const std::vector<std::string>* predefined_values(const ifc::Schema& schema, const ifc::EntityDef& def) {
    auto index = def.attribute_index("PredefinedType");
    // Null means that the class has no such attribute, or that its type is missing from the schema
    // or is not an enumeration. Otherwise the pointer leads into the schema's own table, so
    // nothing is copied and the schema must outlive it.
    if (!index) return nullptr;
    const ifc::TypeDef* type = schema.type(ifc::to_upper(def.attributes[*index].type.name));
    if (!type || type->kind != ifc::TypeDef::Kind::Enumeration) return nullptr;
    return &type->values;
}

// Checks one entity name against one schema, for entity facets and for the entity inside a partOf
// facet. A literal name must exist, then be in upper case, and only then is its predefined type
// looked at; the first failure ends the work on that name. A pattern need only match one class,
// and its predefined type is not checked.
void check_entity(const EntityFacet& facet, const ifc::Schema& schema, Section section, std::size_t index,
                  Findings& findings) {
    const std::string part = "name";
    if (auto names = facet.name.literals()) {
        for (const auto& name : *names) {
            // The lookup uses the upper-case form, so that 'IfcWall' is found as IFCWALL and
            // reported for its case, not as an unknown class.
            const ifc::EntityDef* def = schema.entity(ifc::to_upper(name));
            if (!def) {
                findings.add(Code::UnknownClass, section, index, part,
                             {.found = name, .version = schema.name()});
                continue;
            }
            if (name != def->upper) {
                // No version is given here, so the same finding under a second schema is an exact
                // duplicate, which audit_specification() drops.
                findings.add(Code::ClassNotUpperCase, section, index, part,
                             {.found = name, .expected = def->upper});
                continue;
            }
            if (!facet.predefined_type) continue;
            const auto* values = predefined_values(schema, *def);
            if (!values) {
                findings.add(Code::ClassWithoutPredefinedType, section, index, "predefinedType",
                             {.ifc_class = def->upper, .version = schema.name()});
                continue;
            }
            // With USERDEFINED among the values any name stands for a type of the user's.
            if (std::find(values->begin(), values->end(), "USERDEFINED") != values->end()) continue;
            // A predefined type given without literals, such as a pattern, becomes an empty list
            // and reports nothing. value_or() returns the vector by value, which keeps it alive
            // for the whole loop. Each literal missing from the enumeration gets a problem of its
            // own, with all the allowed values joined in expected.
            for (const auto& type : facet.predefined_type->literals().value_or(std::vector<std::string>{}))
                if (!type.empty() && std::find(values->begin(), values->end(), type) == values->end())
                    findings.add(Code::UnknownPredefinedType, section, index, "predefinedType",
                                 {.found = type,
                                  .expected = join(*values),
                                  .ifc_class = def->upper,
                                  .version = schema.name()});
        }
        return;
    }
    bool any = std::any_of(schema.entities().begin(), schema.entities().end(),
                           [&](const auto& def) { return facet.name.matches_text(def->upper); });
    if (!any)
        findings.add(Code::NoClassMatches, section, index, part,
                     {.found = written(facet.name), .version = schema.name()});
}

// Prefix for the keys that check_attributes() uses to spot repeats. UnknownAttribute has number
// 11, so with the name Width the key is "11:Width". The number must not leave the run, since it
// shifts when a code is inserted in the enumeration.
std::string code_key(Code code) {
    return std::to_string(static_cast<int>(code)) + ":";
}

}  // namespace

void check_names(const SpecificationContext& context, Findings& findings) {
    // The schemas form the outer loop, so a fault present in two versions is reported twice here
    // and folded later by audit_specification().
    for (const ifc::Schema* schema : context.schemas())
        for_each_facet(context.spec(), [&](Section section, std::size_t index, const Facet& facet) {
            if (const auto* entity = std::get_if<EntityFacet>(&facet))
                check_entity(*entity, *schema, section, index, findings);
            else if (const auto* part = std::get_if<PartOfFacet>(&facet))
                check_entity(part->entity, *schema, section, index, findings);
        });
}

void check_attributes(const SpecificationContext& context, Findings& findings) {
    using C = ifc::ValueCategory;
    // Classes named by a pattern are many, and not all of them need have the attribute: only one
    // that none of them has cannot be met.
    const EntityFacet* entity = context.applicable_entity();
    // False also when there is no entity facet. The class list is then empty, and no attribute is
    // checked.
    const bool by_pattern = entity && !entity->name.literals();
    for (const ifc::Schema* schema : context.schemas()) {
        auto classes = context.applicable_classes(*schema);
        for_each_facet(context.spec(), [&](Section section, std::size_t index, const Facet& facet) {
            const auto* attribute = std::get_if<AttributeFacet>(&facet);
            if (!attribute) return;
            auto names = attribute->name.literals();
            std::vector<Problem> found;
            // Findings are collected apart first, because with a class pattern the verdict depends
            // on all classes together. They are placed through the same context, so keep() can
            // pass them on unchanged.
            Findings here(context, found);
            for (const ifc::EntityDef* def : classes) {
                std::vector<const ifc::AttributeDef*> matched;
                if (names) {
                    for (const auto& name : *names) {
                        // Tested before the plain attributes, so a name the class derives is
                        // reported as derived even if attribute_index() would find it too.
                        if (def->has_derived(name) || def->inverse(name)) {
                            here.add(Code::DerivedOrInverseAttribute, section, index, "name",
                                     {.ifc_class = def->upper, .name = name, .version = schema->name()});
                        } else if (auto at = def->attribute_index(name)) {
                            matched.push_back(&def->attributes[*at]);
                        } else {
                            here.add(Code::UnknownAttribute, section, index, "name",
                                     {.ifc_class = def->upper, .name = name, .version = schema->name()});
                        }
                    }
                } else {
                    for (const auto& attr : def->attributes)
                        if (attribute->name.matches_text(attr.name)) matched.push_back(&attr);
                    // A name pattern is satisfied by one matching attribute of the class. Every
                    // attribute it matches goes on to the value check below.
                    if (matched.empty())
                        here.add(Code::UnknownAttribute, section, index, "name",
                                 {.ifc_class = def->upper,
                                  .name = written(attribute->name),
                                  .version = schema->name()});
                }
                if (!attribute->value) continue;
                for (const auto* attr : matched) {
                    C category = schema->category(attr->type);
                    // These words go into facts.found. Null means that the attribute holds none of
                    // the three, so its value can be compared with the literals by
                    // check_value_fits().
                    const char* holds = category == C::Aggregate ? "list"
                                        : category == C::Entity  ? "object"
                                        : category == C::Select  ? "select"
                                                                 : nullptr;
                    if (holds)
                        here.add(Code::UncheckableAttributeValue, section, index, "value",
                                 {.found = holds,
                                  .ifc_class = def->upper,
                                  .name = attr->name,
                                  .version = schema->name()});
                    else
                        check_value_fits(category, temporal_kind_of_ifc_type(ifc::to_upper(attr->type.name)),
                                         *attribute->value, attr->name, section, index, here);
                }
            }
            // Classes named literally are each reported separately, with their own name in
            // ifc_class.
            if (!by_pattern) {
                for (auto& problem : found) findings.keep(std::move(problem));
                return;
            }
            // Per attribute name: one problem, for the pattern, and only if every class lacks it.
            std::vector<std::string> said;
            for (auto& problem : found) {
                const std::string key = std::string(code_key(problem.code)) + problem.facts.name;
                // The first problem with a given code and attribute name stands for the later
                // ones, even where their other facts differ.
                if (std::find(said.begin(), said.end(), key) != said.end()) continue;
                if (problem.code == Code::UnknownAttribute) {
                    // Kept problems have been moved out of found, but their key is in said, so the
                    // count is never taken again for that name.
                    auto lacking = std::count_if(found.begin(), found.end(), [&](const Problem& other) {
                        return other.code == Code::UnknownAttribute && other.facts.name == problem.facts.name;
                    });
                    // With a pattern matching 3 classes of which 2 lack Width, 2 < 3 and nothing
                    // is reported. If all 3 lack it, the first problem is kept. The count is taken
                    // per schema, so a version where no class has the attribute is still reported.
                    if (static_cast<std::size_t>(lacking) < classes.size()) continue;
                }
                said.push_back(key);
                // The kept problem carries the name of the first class concerned. The pattern
                // replaces it, since the problem now speaks for the whole group.
                problem.facts.ifc_class = written(entity->name);
                findings.keep(std::move(problem));
            }
        });
    }
}

}  // namespace ifc_sidecar::ids::audit
