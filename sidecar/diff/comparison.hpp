#pragma once
// The comparison of two versions of a model: elements matched by GlobalId, then per element what
// changed, with the old and the new value. Elements whose GlobalId cannot pair them (missing,
// malformed or given to several elements of one version) are reported, never paired by guess.
// Results are codes and values; diff/wording.hpp words them.
#include <cstdint>
#include <string>
#include <vector>

#include "diff/element_facts.hpp"

namespace ifc_sidecar::diff {

// What of a paired element changed; the order is the order reports list them in.
enum class ChangeKind {
    Class,
    Attributes,
    Type,
    Container,
    Properties,
    Materials,
    Classifications,
    Placement,
    Shape
};
constexpr ChangeKind kChangeKinds[] = {
    ChangeKind::Class,           ChangeKind::Attributes, ChangeKind::Type,
    ChangeKind::Container,       ChangeKind::Properties, ChangeKind::Materials,
    ChangeKind::Classifications, ChangeKind::Placement,  ChangeKind::Shape};

struct FieldChange {
    ChangeKind kind;
    std::string field;   // the attribute (Name), the property (Pset_WallCommon.FireRating), ...
    std::string before;  // empty when the field is new
    std::string after;   // empty when the field is gone
};

struct ElementRef {
    std::string global_id;
    std::string ifc_class;
    std::string name;
    std::uint64_t step_id = 0;  // the instance number in its file
};

struct ChangedElement {
    ElementRef element;  // as in the new version
    std::vector<FieldChange> changes;
    double moved = 0;  // placement: the distance the origin moved, in the new file's length unit
    bool has(ChangeKind kind) const;
};

enum class Version { Old, New };
enum class UnpairedReason { MissingGlobalId, MalformedGlobalId, DuplicatedGlobalId };

struct UnpairedElement {
    Version version;
    UnpairedReason reason;
    ElementRef element;
};

struct Comparison {
    std::string old_schema, new_schema;
    std::string length_unit;  // of the new version, for distances
    std::size_t old_elements = 0, new_elements = 0;
    std::vector<ElementRef> added, removed;
    std::vector<ChangedElement> changed;
    std::vector<UnpairedElement> unpaired;
    bool any_change() const { return !added.empty() || !removed.empty() || !changed.empty(); }
    std::size_t changed_with(ChangeKind kind) const;
};

struct CompareOptions {
    // Reals (properties, quantities, placements) equal within this absolute plus relative
    // tolerance, as the IDS checker compares values.
    double tolerance = 1e-6;
};

Comparison compare(const VersionFacts& before, const VersionFacts& after, const CompareOptions& options = {});
// Reads both versions' facts, side by side on two threads (each model is used by one only).
Comparison compare(const ifc::Relations& before, const ifc::Relations& after,
                   const CompareOptions& options = {});

}  // namespace ifc_sidecar::diff
