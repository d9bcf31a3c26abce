#pragma once
// The relations a model checker asks about, resolved once per model: type objects, property and
// quantity sets (occurrence over type), classifications with their reference chains, materials
// of every kind, the parents of an object (aggregation, nesting, grouping, spatial containment)
// and the unit assignment.
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ifc/model.hpp"
#include "ifc/units.hpp"

namespace ifc_sidecar::ifc {

// One scalar value of a property, attribute or quantity, with the IFC type that wraps it.
struct DataValue {
    enum class Kind { Text, Number, Boolean, Unknown, Object };
    Kind kind = Kind::Text;
    std::string type;      // IFCLABEL, IFCLENGTHMEASURE... (upper case); empty when untyped
    std::string text;      // Text: the string; Number: the literal; Boolean: "true"/"false"
    double number = 0;     // Number, converted to SI units where the type is a measure
    bool integer = false;  // Number: written as an integer
};

struct Property {
    std::string name;
    // IfcComplexProperty and reference values are not supported by checks: they have no values
    // and `supported` is false.
    bool supported = true;
    bool empty = false;  // a null or empty nominal value
    std::vector<DataValue> values;
};

struct PropertySet {
    std::string name;
    std::vector<Property> properties;
};

struct Classification {
    std::string system;               // the root classification's name; empty when unknown
    std::vector<std::string> values;  // identifications along the reference chain
};

enum class Relation { Aggregates, Nests, Groups, Contains, Voids, Fills };

struct Parent {
    Relation relation;
    const Instance* whole;
};

class Relations {
public:
    explicit Relations(const Model& model);

    const Model& model() const { return model_; }
    const Instance* type_of(const Instance& object) const;

    // The property sets that apply: the type's, with the occurrence's properties of the same set
    // and name taking their place.
    std::vector<PropertySet> property_sets(const Instance& object) const;
    // Per system, the occurrence's classifications replace the type's.
    std::vector<Classification> classifications(const Instance& object) const;
    // Names and categories of every material (and layer, profile, constituent, set) assigned to
    // the object, or to its type when the object has none. Empty list: no material at all.
    std::vector<std::string> material_names(const Instance& object) const;
    bool has_material(const Instance& object) const;
    // The direct parents of the object through every relation.
    const std::vector<Parent>& parents(const Instance& object) const;
    // The predefined type as a person reads it: USERDEFINED gives ObjectType (occurrence) or
    // ElementType/ProcessType (type); a missing or NOTDEFINED occurrence value takes the type's.
    struct PredefinedType {
        std::string value;
        bool user_defined = false;  // the value came from USERDEFINED and a name attribute
    };
    std::optional<PredefinedType> predefined_type(const Instance& object) const;

    DataValue data_value(const step::Value& value, const std::string& declared_type,
                         const Instance* unit) const;
    const Units& units() const { return units_; }

private:
    PropertySet read_set(const Instance& definition) const;
    void own_sets(const Instance& object, std::vector<PropertySet>& out) const;
    void classifications_of(const Instance& object, std::vector<Classification>& out) const;
    void materials_of(const Instance& root, std::vector<std::string>& out) const;

    const Model& model_;
    Units units_;
    std::unordered_map<const Instance*, const Instance*> type_of_;
    std::unordered_map<const Instance*, std::vector<const Instance*>> definitions_;  // psets / qtos
    std::unordered_map<const Instance*, std::vector<const Instance*>> classifications_;
    std::unordered_map<const Instance*, std::vector<const Instance*>> materials_;
    std::unordered_map<const Instance*, std::vector<Parent>> parents_;
    // The names each assigned material reaches, read on first use: many elements share one set.
    mutable std::unordered_map<const Instance*, std::vector<std::string>> material_names_;
};

}  // namespace ifc_sidecar::ifc
