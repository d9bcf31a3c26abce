#pragma once
// What a comparison of two model versions looks at for one element, read once per model through
// the engine's model layer: its identity, attributes, type, place in the spatial structure,
// properties, materials, classifications, placement and a digest of its shape.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ifc/relations.hpp"

namespace ifc_sidecar::diff {

// A placement resolved to the model's world coordinates, in the file's length unit.
struct WorldPlacement {
    std::array<double, 3> origin{0, 0, 0};
    std::array<double, 3> x_axis{1, 0, 0};
    std::array<double, 3> z_axis{0, 0, 1};
};

// Another element the element points at (its type, container or parent), by GlobalId with its
// name for the reader.
struct Link {
    std::string global_id;
    std::string name;
    bool operator==(const Link& other) const { return global_id == other.global_id; }
};

struct ElementFacts {
    const ifc::Instance* instance = nullptr;
    std::string global_id;
    std::string ifc_class;  // as the schema spells it: IfcWall
    std::string predefined_type;
    std::string name, description, object_type, tag;
    std::optional<Link> type, container, parent;
    // "Set.Property" -> values, occurrence over type, numbers in SI units.
    std::map<std::string, std::vector<ifc::DataValue>> properties;
    std::vector<std::string> materials;        // sorted, each once
    std::vector<std::string> classifications;  // "System: A / B", sorted
    std::optional<WorldPlacement> placement;
    std::optional<std::uint64_t> shape;  // digest of the representation items; none without one
};

// One version as a comparison sees it.
struct VersionFacts {
    std::string schema;
    std::string length_unit;
    std::vector<ElementFacts>
        elements;  // every product (elements, spatial structure, openings...) in file order
};

// The facts refer to the model's instances, which must outlive them.
VersionFacts read_version_facts(const ifc::Relations& relations);

// The symbol of the model's length unit: "m", "mm", "ft", "inch"...; "m" when the file has none.
std::string length_unit_symbol(const ifc::Model& model);

// A GlobalId of IFC's form: 22 characters of its base-64 alphabet. Writers that break the rule
// that the first character is 0 to 3 still give ids that pair elements, so that rule is not asked.
bool usable_global_id(const std::string& id);

}  // namespace ifc_sidecar::diff
