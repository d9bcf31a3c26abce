#pragma once
// An IDS 1.0 document as the checker uses it, and the reader that turns bytes into one. The
// reader validates against the embedded IDS schema and runs the audit (audit/rules.hpp) over the
// IFC schemas the document names.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ids/audit/problem.hpp"
#include "ids/restriction.hpp"

namespace ifc_sidecar::ids {

enum class Cardinality { Required, Optional, Prohibited };

// Cardinality, uri and instructions belong to requirements only; the writer leaves them out of
// an applicability.
struct EntityFacet {
    Restriction name;
    std::optional<Restriction> predefined_type;
    std::string instructions;
};

struct AttributeFacet {
    Restriction name;
    std::optional<Restriction> value;
    Cardinality cardinality = Cardinality::Required;
    std::string instructions;
};

struct PropertyFacet {
    Restriction property_set;
    Restriction base_name;
    std::optional<Restriction> value;
    std::string data_type;  // upper case; empty when not given
    Cardinality cardinality = Cardinality::Required;
    std::string uri;
    std::string instructions;
};

struct ClassificationFacet {
    std::optional<Restriction> value;
    std::optional<Restriction> system;  // always there in a valid document
    Cardinality cardinality = Cardinality::Required;
    std::string uri;
    std::string instructions;
};

struct MaterialFacet {
    std::optional<Restriction> value;
    Cardinality cardinality = Cardinality::Required;
    std::string uri;
    std::string instructions;
};

struct PartOfFacet {
    EntityFacet entity;
    std::string relation;  // upper case; empty for any relation
    Cardinality cardinality = Cardinality::Required;
    std::string instructions;
};

using Facet =
    std::variant<EntityFacet, AttributeFacet, PropertyFacet, ClassificationFacet, MaterialFacet, PartOfFacet>;

struct Specification {
    std::string name;
    std::string description;
    std::string identifier;
    std::string instructions;
    std::vector<std::string> ifc_versions;  // IFC2X3, IFC4, IFC4X3_ADD2
    int min_occurs = 1;
    int max_occurs = -1;  // -1: unbounded
    std::vector<Facet> applicability;
    std::vector<Facet> requirements;
    std::string requirements_description;
    // Where it was read, for problems found after reading; 0 and empty for a form.
    int line = 0;
    std::vector<int> applicability_lines, requirement_lines;
};

// The information block: only the title is required; an empty text stands for an absent element.
struct IdsDocument {
    std::string title;
    std::string copyright;
    std::string version;
    std::string description;
    std::string author;  // an e-mail address
    std::string date;    // YYYY-MM-DD
    std::string purpose;
    std::string milestone;
    std::vector<Specification> specifications;
};

// A document read, with what the audit found in it. The document is there whenever it could be
// read as a whole; a problem with a specification index makes that specification invalid, and the
// others can still be checked.
struct IdsReadResult {
    std::optional<IdsDocument> document;
    std::vector<audit::Problem> problems;
    bool valid() const { return document.has_value() && problems.empty(); }
    // Per specification of the document: whether the audit found a problem in it.
    std::vector<bool> invalid_specifications() const;
    // Whether the document holds all that was written, its faults included: false when the schema
    // refused part of it or a restriction facet could not be taken in.
    bool read_whole() const;
};

// Reads and audits a document; never throws on bad input.
IdsReadResult read_ids(std::string_view bytes) noexcept;

// The problem of a restriction facet that Restriction::add refused (with no place yet).
audit::Problem facet_problem(FacetError error, const RestrictionFacet& facet, const std::string& base);

}  // namespace ifc_sidecar::ids
