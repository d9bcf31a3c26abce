/*
 * Builds one SpecificationContext per specification, which resolves its version names to schemas,
 * and hands it to the rules, which write through Findings into one vector. audit_specification()
 * then folds findings that differ only by IFC version, and audit_document() joins the results in
 * document order. The path for refused specifications runs the version rule alone and returns its
 * findings unfolded. The context refers to the specification, and Findings refers to the context
 * and the vector, so these must outlive the rule calls.
 */
#include "ids/audit/rules.hpp"

#include <algorithm>
#include <array>

#include "ids/audit/rule_families.hpp"

namespace ifc_sidecar::ids::audit {

SpecificationContext::SpecificationContext(const Specification& spec, std::size_t index)
    : spec_(spec), index_(index) {
    // A version that Schema::find() does not know is skipped without a report. If none is known,
    // schemas_ stays empty and loops over schemas() do nothing.
    for (const auto& version : spec.ifc_versions)
        if (const ifc::Schema* schema = ifc::Schema::find(version)) schemas_.push_back(schema);
}

const EntityFacet* SpecificationContext::applicable_entity() const {
    for (const auto& facet : spec_.applicability)
        if (const auto* entity = std::get_if<EntityFacet>(&facet)) return entity;
    return nullptr;
}

std::vector<const ifc::EntityDef*> SpecificationContext::applicable_classes(const ifc::Schema& schema) const {
    std::vector<const ifc::EntityDef*> out;
    const EntityFacet* entity = applicable_entity();
    if (!entity) return out;
    // Literal names must already equal the upper-case class name. 'IfcWall' yields no class here,
    // and check_names() is what reports its case.
    if (auto names = entity->name.literals()) {
        for (const auto& name : *names)
            if (const auto* def = schema.entity(name); def && def->upper == name) out.push_back(def);
        return out;
    }
    for (const auto& def : schema.entities())
        if (entity->name.matches_text(def->upper)) out.push_back(def.get());
    return out;
}

int SpecificationContext::facet_line(Section section, std::size_t facet) const {
    const auto& lines =
        section == Section::Applicability ? spec_.applicability_lines : spec_.requirement_lines;
    // Section::None has picked the requirement lines above, so it must be caught here. An index
    // past the recorded lines also falls back to the specification's own line.
    if (section == Section::None || facet >= lines.size()) return spec_.line;
    return lines[facet];
}

std::string written(const Restriction& restriction) {
    std::string out;
    // Literals A and B give "A, B", while patterns A and B give "A | B". With neither, the result
    // is empty.
    if (auto literals = restriction.literals()) {
        for (const auto& literal : *literals) out += (out.empty() ? "" : ", ") + literal;
        return out;
    }
    for (const auto& pattern : restriction.patterns) out += (out.empty() ? "" : " | ") + pattern.expression();
    return out;
}

void Findings::add(Code code, Facts facts) {
    Place place;
    place.specification = context_.index();
    place.specification_name = context_.spec().name;
    place.line = context_.spec().line;
    out_.push_back({code, std::move(place), std::move(facts)});
}

void Findings::add(Code code, Section section, std::size_t facet, std::string part, Facts facts) {
    Place place;
    place.specification = context_.index();
    place.specification_name = context_.spec().name;
    place.section = section;
    place.facet = facet;
    place.part = std::move(part);
    place.line = context_.facet_line(section, facet);
    out_.push_back({code, std::move(place), std::move(facts)});
}

std::span<const SpecificationRule> specification_rules() {
    // The size is fixed at 8, so a new rule needs it raised. Raised too far, it would leave a null
    // pointer that audit_specification() calls. Being static, the array outlives the returned
    // span.
    static constexpr std::array<SpecificationRule, 8> kRules = {
        check_versions, check_cardinality, check_names,         check_attributes,
        check_part_of,  check_values,      check_property_sets, check_satisfiability,
    };
    return kRules;
}

std::vector<Problem> audit_specification(const Specification& spec, std::size_t index) {
    std::vector<Problem> problems;
    SpecificationContext context(spec, index);
    Findings findings(context, problems);
    for (SpecificationRule rule : specification_rules()) rule(context, findings);
    // The same fault in each version named is one problem naming them all.
    std::vector<Problem> merged;
    for (auto& problem : problems) {
        // Compares copies with the version blanked, so place, code and all other facts must agree.
        // An unknown class under IFC2X3 and IFC4 becomes one problem with version "IFC2X3, IFC4".
        // If the expected values differ between versions, the problems stay apart.
        auto same = std::find_if(merged.begin(), merged.end(), [&](const Problem& other) {
            Problem a = other, b = problem;
            a.facts.version = b.facts.version = "";
            return a == b;
        });
        if (same == merged.end())
            merged.push_back(std::move(problem));
        else if (!problem.facts.version.empty() &&
                 same->facts.version.find(problem.facts.version) == std::string::npos)
            same->facts.version += ", " + problem.facts.version;
    }
    return merged;
}

std::vector<Problem> audit_refused_specification(const Specification& spec, std::size_t index) {
    std::vector<Problem> problems;
    SpecificationContext context(spec, index);
    Findings findings(context, problems);
    check_versions(context, findings);
    return problems;
}

std::vector<Problem> audit_document(const IdsDocument& document) {
    std::vector<Problem> problems;
    for (std::size_t i = 0; i < document.specifications.size(); ++i) {
        auto found = audit_specification(document.specifications[i], i);
        problems.insert(problems.end(), std::make_move_iterator(found.begin()),
                        std::make_move_iterator(found.end()));
    }
    return problems;
}

}  // namespace ifc_sidecar::ids::audit
