#pragma once
// An IDS 1.0 document as the checker uses it, and the reader that turns bytes into one. The
// reader validates against the embedded IDS schema and against the IFC schemas the document
// names; it never throws on bad input.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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

// One reason the document was refused, for the page (Spanish) and the command line (English).
struct IdsProblem {
    std::string es;
    std::string en;
    int line = 0;  // in the document read; 0 when the problem has no single place
};

struct IdsReadResult {
    std::optional<IdsDocument> document;  // set when the document is valid
    std::vector<IdsProblem> problems;
    bool valid() const { return document.has_value(); }
};

IdsReadResult read_ids(std::string_view bytes) noexcept;

// How a restriction facet that Restriction::add refused is explained.
IdsProblem facet_problem(FacetError error, const RestrictionFacet& facet);

}  // namespace ifc_sidecar::ids
