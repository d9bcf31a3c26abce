#pragma once
// The audit's rules over a read IDS document and the IFC schema tables. Each rule looks at one
// specification and reports what it finds through Findings; the audit runs every rule of
// specification_rules() on every specification and keeps all problems, never stopping at the
// first. A family of rules lives in a file of its own (rules_*.cpp) and is listed once in
// rules.cpp.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ids/audit/problem.hpp"
#include "ids/document.hpp"
#include "ifc/schema.hpp"

namespace ifc_sidecar::ids::audit {

// One specification as the rules see it.
class SpecificationContext {
public:
    SpecificationContext(const Specification& spec, std::size_t index);

    const Specification& spec() const { return spec_; }
    std::size_t index() const { return index_; }
    // The schemas of the IFC versions it names that the engine knows, in the order named.
    const std::vector<const ifc::Schema*>& schemas() const { return schemas_; }
    // The classes of `schema` its applicability names by an entity facet: the literal names
    // that exist, or every class a pattern matches. Empty without an entity facet.
    std::vector<const ifc::EntityDef*> applicable_classes(const ifc::Schema& schema) const;
    // The first entity facet of the applicability, if any.
    const EntityFacet* applicable_entity() const;
    // The line of a facet in the document read (0 when unknown, as for a form).
    int facet_line(Section section, std::size_t facet) const;

private:
    const Specification& spec_;
    std::size_t index_;
    std::vector<const ifc::Schema*> schemas_;
};

// Where rules put what they find; it fills in the place.
class Findings {
public:
    Findings(const SpecificationContext& context, std::vector<Problem>& out) : context_(context), out_(out) {}

    // A problem of the specification as a whole.
    void add(Code code, Facts facts = {});
    // A problem of one facet; `part` names its element or attribute ("name", "value"...).
    void add(Code code, Section section, std::size_t facet, std::string part, Facts facts = {});
    // A problem placed already (by another Findings of the same specification).
    void keep(Problem problem) { out_.push_back(std::move(problem)); }

private:
    const SpecificationContext& context_;
    std::vector<Problem>& out_;
};

using SpecificationRule = void (*)(const SpecificationContext&, Findings&);

// Every rule the audit runs, in order.
std::span<const SpecificationRule> specification_rules();

// Calls `visit(section, index, facet)` for each facet of the applicability, then the requirements.
template <typename Visit>
void for_each_facet(const Specification& spec, Visit&& visit) {
    for (std::size_t i = 0; i < spec.applicability.size(); ++i)
        visit(Section::Applicability, i, spec.applicability[i]);
    for (std::size_t i = 0; i < spec.requirements.size(); ++i)
        visit(Section::Requirements, i, spec.requirements[i]);
}

// The audit of one specification, and of a whole document (specifications in order).
std::vector<Problem> audit_specification(const Specification& spec, std::size_t index);
// What can still be said of a specification the IDS schema refused, whose facets may be half
// there: the IFC versions it names.
std::vector<Problem> audit_refused_specification(const Specification& spec, std::size_t index);
std::vector<Problem> audit_document(const IdsDocument& document);

}  // namespace ifc_sidecar::ids::audit
