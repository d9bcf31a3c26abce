#pragma once
// The standard property and quantity sets of each IFC version (Pset_*, Qto_*): the classes each
// set applies to, and per property its kind of value, data type, enumeration values and English
// definition. Built from the published set definitions at build time.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ifc/schema.hpp"

namespace ifc_sidecar::ifc {

enum class StandardValueKind { Single, Enumerated, Bounded, List, Table, Reference, Complex, Quantity };

struct StandardProperty {
    std::string name;
    StandardValueKind kind = StandardValueKind::Single;
    // IFCLABEL, IFCLENGTHMEASURE... (upper case); enumerated properties hold an IFCLABEL; empty
    // for references, complex properties and the few definitions that name no type.
    std::string data_type;
    std::vector<std::string> enumeration;  // Enumerated: the values, as the definition spells them
    std::string definition;                // English
};

struct StandardPropertySet {
    std::string name;
    bool quantities = false;                      // a quantity set (Qto_)
    std::vector<std::string> applicable_classes;  // as the definition spells them (IfcWall)
    std::vector<StandardProperty> properties;

    const StandardProperty* property(std::string_view name) const;  // case-sensitive
};

class PropertySetTable {
public:
    // The same version spellings as Schema::find; null for a version the engine does not know.
    static const PropertySetTable* find(std::string_view version);

    PropertySetTable(const Schema& schema, std::string_view json);
    PropertySetTable(const PropertySetTable&) = delete;
    PropertySetTable& operator=(const PropertySetTable&) = delete;

    const Schema& schema() const { return schema_; }
    const std::vector<StandardPropertySet>& sets() const { return sets_; }  // by name
    const StandardPropertySet* set(std::string_view name) const;            // case-sensitive
    // Whether the version has standard quantity sets at all (IFC2X3 has none).
    bool has_quantity_sets() const { return has_quantity_sets_; }

    // A set applies to the classes it names and their subclasses, and alike to the type objects
    // of those classes (IfcWallType for IfcWall) and to the occurrences of a type class it names:
    // properties reach an occurrence from its type. A set that names no class of the schema
    // applies to every class.
    bool applies_to(const StandardPropertySet& set, const EntityDef& entity) const;
    std::vector<const StandardPropertySet*> applicable_to(const EntityDef& entity) const;

private:
    const Schema& schema_;
    std::vector<StandardPropertySet> sets_;
    std::vector<std::vector<const EntityDef*>> classes_;  // per set, its classes and their counterparts
    bool has_quantity_sets_ = false;
};

// Set names starting Pset_ or Qto_ are reserved for the standard sets.
bool has_reserved_set_prefix(std::string_view name);

}  // namespace ifc_sidecar::ifc
