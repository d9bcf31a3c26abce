#pragma once
// What the audit of an IDS document finds: a code, the place it was found, and the facts that
// make it a problem. Readers and rules produce these and nothing else; the catalogue
// (catalogue.hpp) alone turns them into words.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ifc_sidecar::ids::audit {

// Grouped by the family of rules that finds them. The numbers are not stored anywhere; the
// stable name of a code is code_id() in the catalogue.
enum class Code : std::uint16_t {
    // The document as a whole: nothing of it can be checked.
    DocumentTooLarge,  // facts.found: the size in bytes
    NotXml,            // facts.detail: the parser's message
    NotIds,            // facts.found: the root element
    ReadFailure,       // facts.detail: what went wrong

    // Structure: the IDS schema.
    SchemaViolation,  // facts.detail: the validator's message

    // IFC versions.
    UnknownIfcVersion,  // facts.found: the version; facts.expected: the versions known

    // Names of classes, predefined types and attributes.
    UnknownClass,                // facts.found: the name; facts.version
    ClassNotUpperCase,           // facts.found: as written; facts.expected: upper case
    NoClassMatches,              // facts.found: the restriction; facts.version
    ClassWithoutPredefinedType,  // facts.ifc_class; facts.version
    UnknownPredefinedType,       // facts.found; facts.ifc_class; facts.version; facts.expected: values
    UnknownAttribute,            // facts.name: attribute; facts.ifc_class; facts.version
    DerivedOrInverseAttribute,   // facts.name: attribute; facts.ifc_class; facts.version
    UncheckableAttributeValue,   // facts.name: attribute; facts.ifc_class; facts.found: what it holds
                                 // ("list", "object", "select")

    // partOf relations.
    RelationNotAllowed,  // facts.found: relation; facts.ifc_class: part; facts.name: whole; facts.version;
                         // facts.expected: the relations that can hold them (may be empty)

    // Standard property and quantity sets.
    ReservedPropertySetName,   // facts.found: the set; facts.version
    PropertySetNotApplicable,  // facts.found: the set; facts.ifc_class; facts.expected: classes
    UnknownStandardProperty,   // facts.found: property; facts.name: set; facts.expected: properties
    StandardDataTypeMismatch,  // facts.found: data type; facts.expected: the standard one;
                               // facts.name: "Set.Property"
    StandardEnumerationValue,  // facts.found: value; facts.expected: the standard values;
                               // facts.name: "Set.Property"

    // Data types and measures.
    UnknownDataType,      // facts.found: the data type; facts.version
    UncheckableDataType,  // facts.found: the data type; facts.detail: what it holds ("list"...)
    ValueNotOfType,       // facts.found: the value; facts.expected: the kind (kind_name_en); facts.name:
                          // the data type or attribute it must fit

    // Restrictions.
    UnknownRestrictionFacet,  // facts.found: the element
    UnknownRestrictionBase,   // facts.found: the base
    BadPattern,               // facts.found: the expression
    PatternTooLong,           // facts.found: the expression
    PatternTooComplex,        // facts.found: the expression
    BadLength,                // facts.found: the value; facts.name: length, minLength, maxLength
    BoundNotOfBase,           // facts.found: the bound; facts.name: its kind; facts.expected: base
    EnumerationNotOfBase,     // facts.found: the value; facts.expected: base
    FacetNotForBase,          // facts.name: the facet kind; facts.expected: base
    EmptyRestriction,         // a restriction with no facet
    EmptyRange,               // facts.found: the bounds; nothing lies between them
    ContradictoryLengths,     // facts.found: the lengths

    // Cardinality.
    MinAboveMax,                 // facts.found: "min..max"
    ProhibitedWithRequirements,  // a specification that forbids its elements yet asks more

    // Specifications that can never be satisfied.
    ClassNeverMatches,           // facts.found: the required class; facts.ifc_class: the applicable one
    PredefinedTypeNeverMatches,  // facts.found: the required types; facts.expected: the applicable ones
    PartOfNeverHolds,            // facts.ifc_class: part; facts.name: whole; facts.version
};

// Which list of facets a problem is in.
enum class Section : std::uint8_t { None, Applicability, Requirements };

// Where a problem is. Document-wide problems have no specification.
struct Place {
    std::optional<std::size_t> specification;  // index in the document, from 0
    std::string specification_name;
    Section section = Section::None;
    std::optional<std::size_t> facet;  // index in its section, from 0
    std::string part;                  // the element or attribute of the facet: "name", "value"...
    int line = 0;                      // in the document read; 0 when unknown
    bool operator==(const Place&) const = default;
};

// The facts a problem is worded from. Each code's comment above says which it uses.
struct Facts {
    std::string found{};     // what the document says
    std::string expected{};  // what would be sound in its place (a list is joined with ", ")
    std::string ifc_class{};
    std::string name{};     // attribute, property, set or facet kind concerned
    std::string version{};  // IFC version concerned
    std::string detail{};   // a parser's or validator's own message (English)
    bool operator==(const Facts&) const = default;
};

struct Problem {
    Code code;
    Place place;
    Facts facts;
    bool operator==(const Problem&) const = default;
};

// Whether a problem leaves nothing of the document to check (as opposed to one specification).
bool is_document_wide(const Problem& problem);

}  // namespace ifc_sidecar::ids::audit
