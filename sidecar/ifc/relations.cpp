/*
 * Gathers the relationship instances of a model into maps and answers from them what an object's
 * type, property sets, classifications, materials, parents and predefined type are. The
 * constructor walks the instances and records links only; property values and names are read when
 * a query asks. Queries combine what the object holds with what its type holds, each by its own
 * rule: property by property, classification system by system, materials all or nothing. The maps
 * are keyed by instance address, so the model's instances must stay in place while this object is
 * in use.
 */
#include "ifc/relations.hpp"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <unordered_set>

namespace ifc_sidecar::ifc {

namespace {

using Kind = step::Value::Kind;

// Pairs each simple quantity class with the measure of its value. The file writes quantities as
// bare numbers, so the type that unit conversion needs comes from here; read_set reports a class
// missing from this table as unsupported.
constexpr std::pair<std::string_view, std::string_view> kQuantityMeasures[] = {
    {"IFCQUANTITYLENGTH", "IFCLENGTHMEASURE"},  {"IFCQUANTITYAREA", "IFCAREAMEASURE"},
    {"IFCQUANTITYVOLUME", "IFCVOLUMEMEASURE"},  {"IFCQUANTITYCOUNT", "IFCCOUNTMEASURE"},
    {"IFCQUANTITYWEIGHT", "IFCMASSMEASURE"},    {"IFCQUANTITYTIME", "IFCTIMEMEASURE"},
    {"IFCQUANTITYNUMBER", "IFCNUMERICMEASURE"},
};

// Ignores null and repeats while keeping the order of first appearance. The scan is linear, so
// filling a list costs the square of its length.
void add_unique(std::vector<const Instance*>& list, const Instance* item) {
    if (item && std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// A missing attribute or a value of another kind gives empty text, which predefined_type takes as
// not set.
std::string enum_text(const step::Value* value) {
    return value && value->kind == Kind::Enum ? value->text : std::string();
}

}  // namespace

Relations::Relations(const Model& model) : model_(model), units_(model) {
    for (const auto& instance : model.instances()) {
        if (!instance.def) continue;
        const Instance& rel = instance;
        const EntityDef& def = *rel.def;
        if (def.is_a("IFCRELDEFINESBYTYPE")) {
            const Instance* type = nullptr;
            if (const auto* v = model.attribute(rel, "RelatingType")) type = model.resolve(*v);
            // When several relations type the same object, the last one in instance order stays. A
            // type that does not resolve is stored as null, which type_of returns just as it does
            // for an object without a type.
            for (const Instance* object : model.references(rel, "RelatedObjects")) type_of_[object] = type;
        } else if (def.is_a("IFCRELDEFINESBYPROPERTIES")) {
            // Handled as a list because IFC4 lets one relation carry several definitions.
            auto definitions = model.references(rel, "RelatingPropertyDefinition");
            for (const Instance* object : model.references(rel, "RelatedObjects"))
                for (const Instance* definition : definitions) add_unique(definitions_[object], definition);
        } else if (def.is_a("IFCTYPEOBJECT")) {
            // A type names its sets in its own attribute, not through a relation. Filing them
            // under the type lets own_sets serve types and occurrences alike.
            for (const Instance* definition : model.references(rel, "HasPropertySets"))
                add_unique(definitions_[&rel], definition);
        } else if (def.is_a("IFCRELASSOCIATESCLASSIFICATION")) {
            auto references = model.references(rel, "RelatingClassification");
            for (const Instance* object : model.references(rel, "RelatedObjects"))
                for (const Instance* reference : references) add_unique(classifications_[object], reference);
        } else if (def.is_a("IFCEXTERNALREFERENCERELATIONSHIP")) {
            // This relation can attach other kinds of external reference to resource objects such
            // as materials, so each reference is checked and only classifications are kept.
            auto references = model.references(rel, "RelatingReference");
            for (const Instance* object : model.references(rel, "RelatedResourceObjects"))
                for (const Instance* reference : references)
                    if (reference->def && (reference->def->is_a("IFCCLASSIFICATIONREFERENCE") ||
                                           reference->def->is_a("IFCCLASSIFICATION")))
                        add_unique(classifications_[object], reference);
        } else if (def.is_a("IFCRELASSOCIATESMATERIAL")) {
            // This may be a layer set or a usage of one instead of a plain material; it is stored
            // as referred to, and materials_of draws the names from it later.
            auto materials = model.references(rel, "RelatingMaterial");
            for (const Instance* object : model.references(rel, "RelatedObjects"))
                for (const Instance* material : materials) add_unique(materials_[object], material);
        } else {
            // Links are filed under the part, so parents() leads upwards. With #10 as the whole
            // and #11 and #12 as parts, both parts get an entry for #10. Unlike the lists above,
            // repeats are kept.
            auto link = [&](Relation relation, std::string_view whole_name, std::string_view parts_name) {
                auto wholes = model.references(rel, whole_name);
                for (const Instance* part : model.references(rel, parts_name))
                    for (const Instance* whole : wholes) parents_[part].push_back({relation, whole});
            };
            // An opening counts as part of the element it voids, and a door as part of the opening
            // it fills. A door therefore reaches its wall in two steps, Fills and then Voids.
            if (def.is_a("IFCRELAGGREGATES"))
                link(Relation::Aggregates, "RelatingObject", "RelatedObjects");
            else if (def.is_a("IFCRELNESTS"))
                link(Relation::Nests, "RelatingObject", "RelatedObjects");
            else if (def.is_a("IFCRELASSIGNSTOGROUP"))
                link(Relation::Groups, "RelatingGroup", "RelatedObjects");
            else if (def.is_a("IFCRELCONTAINEDINSPATIALSTRUCTURE"))
                link(Relation::Contains, "RelatingStructure", "RelatedElements");
            else if (def.is_a("IFCRELVOIDSELEMENT"))
                link(Relation::Voids, "RelatingBuildingElement", "RelatedOpeningElement");
            else if (def.is_a("IFCRELFILLSELEMENT"))
                link(Relation::Fills, "RelatingOpeningElement", "RelatedBuildingElement");
        }
    }
}

const Instance* Relations::type_of(const Instance& object) const {
    auto it = type_of_.find(&object);
    return it == type_of_.end() ? nullptr : it->second;
}

// A type written around the value in the file takes precedence over declared_type, which serves
// values the file writes bare.
DataValue Relations::data_value(const step::Value& raw, const std::string& declared_type,
                                const Instance* unit) const {
    DataValue out;
    const step::Value* value = &raw;
    out.type = declared_type;
    // Wrappers are peeled from the outside in and the innermost type stays:
    // IFCLENGTHMEASURE(2500.) leaves that type and the real 2500. A wrapper with nothing inside is
    // not opened and ends as Object below.
    while (value->kind == Kind::Typed && !value->items.empty()) {
        out.type = value->text;
        value = &value->items.front();
    }
    switch (value->kind) {
        case Kind::String:
            out.kind = DataValue::Kind::Text;
            out.text = value->text;
            break;
        case Kind::Integer:
        case Kind::Real:
            out.kind = DataValue::Kind::Number;
            out.text = value->text;
            out.integer = value->kind == Kind::Integer;
            // text keeps the number as the file writes it while number is in SI units, so the two
            // can differ: a length of 2500. in millimetres keeps that text and has the number 2.5.
            // strtod follows the process locale, which must use a point as its decimal sign.
            out.number = units_.to_si(std::strtod(value->text.c_str(), nullptr), out.type, model_, unit);
            break;
        case Kind::Enum:
            // STEP writes logical values as enumeration items (.T., .F., .U.), so only the text
            // tells them from a true enumeration.
            if (value->text == "T" || value->text == "F") {
                out.kind = DataValue::Kind::Boolean;
                out.text = value->text == "T" ? "true" : "false";
            } else if (value->text == "U") {
                out.kind = DataValue::Kind::Unknown;
            } else {
                out.kind = DataValue::Kind::Text;
                out.text = value->text;
            }
            break;
        // A null arrives here from inside a list or a wrapper; the callers in read_set leave out a
        // null that stands alone.
        case Kind::Null:
        case Kind::Derived:
            out.kind = DataValue::Kind::Unknown;
            break;
        default:
            out.kind = DataValue::Kind::Object;
            break;
    }
    return out;
}

// The class of the definition must be known, because def is dereferenced without a test; own_sets
// checks it before calling.
PropertySet Relations::read_set(const Instance& definition) const {
    PropertySet set;
    set.name = model_.text(definition, "Name");
    const EntityDef& def = *definition.def;
    // Adds one value per list item, one for a single value and none for a missing or null one,
    // which is how a property comes to be marked empty. No declared type is passed: these values
    // carry their type in the file, as IFCLABEL('A') does.
    auto values_of = [&](const Instance& owner, std::string_view attribute, const Instance* unit,
                         Property& property) {
        const step::Value* value = model_.attribute(owner, attribute);
        if (!value) return;
        if (value->kind == Kind::List) {
            for (const auto& item : value->items) property.values.push_back(data_value(item, {}, unit));
        } else if (value->kind != Kind::Null) {
            property.values.push_back(data_value(*value, {}, unit));
        }
    };
    auto unit_of = [&](const Instance& owner, std::string_view attribute) -> const Instance* {
        const step::Value* value = model_.attribute(owner, attribute);
        return value ? model_.resolve(*value) : nullptr;
    };
    if (def.is_a("IFCPROPERTYSET")) {
        for (const Instance* item : model_.references(definition, "HasProperties")) {
            if (!item->def) continue;
            Property property;
            property.name = model_.text(*item, "Name");
            const EntityDef& p = *item->def;
            if (p.is_a("IFCPROPERTYSINGLEVALUE")) {
                values_of(*item, "NominalValue", unit_of(*item, "Unit"), property);
            } else if (p.is_a("IFCPROPERTYENUMERATEDVALUE")) {
                values_of(*item, "EnumerationValues", nullptr, property);
            } else if (p.is_a("IFCPROPERTYBOUNDEDVALUE")) {
                // Bounds are stored as upper, lower, set point, with no gap for a missing one.
                // With only a lower bound and a set point, the lower bound is the first value, so
                // the position alone does not identify a bound.
                const Instance* unit = unit_of(*item, "Unit");
                values_of(*item, "UpperBoundValue", unit, property);
                values_of(*item, "LowerBoundValue", unit, property);
                values_of(*item, "SetPointValue", unit, property);
            } else if (p.is_a("IFCPROPERTYLISTVALUE")) {
                values_of(*item, "ListValues", unit_of(*item, "Unit"), property);
            } else if (p.is_a("IFCPROPERTYTABLEVALUE")) {
                // Both columns go into one list, all defining values before all defined ones, each
                // converted with its own unit.
                values_of(*item, "DefiningValues", unit_of(*item, "DefiningUnit"), property);
                values_of(*item, "DefinedValues", unit_of(*item, "DefinedUnit"), property);
            } else {
                property.supported = false;  // complex and reference properties
            }
            // An unsupported property is not marked empty, so a reader can tell a value that was
            // not read from one that is not there.
            property.empty = property.supported && property.values.empty();
            set.properties.push_back(std::move(property));
        }
    } else if (def.is_a("IFCELEMENTQUANTITY")) {
        for (const Instance* item : model_.references(definition, "Quantities")) {
            if (!item->def) continue;
            Property property;
            property.name = model_.text(*item, "Name");
            std::string measure;
            for (const auto& [quantity, type] : kQuantityMeasures)
                if (item->def->is_a(quantity)) measure = std::string(type);
            if (measure.empty()) {
                property.supported = false;
            } else if (const auto& args = model_.args(*item); args.size() > 3 && args[3].kind != Kind::Null) {
                // In the classes of the table the value is the fourth attribute, after Name,
                // Description and Unit. Going by position avoids a separate attribute name for
                // each class (LengthValue, AreaValue...).
                property.values.push_back(data_value(args[3], measure, unit_of(*item, "Unit")));
            }
            property.empty = property.supported && property.values.empty();
            set.properties.push_back(std::move(property));
        }
    } else {
        // A predefined property set: each attribute after those of every property set
        // definition is a property, typed by its declaration.
        const EntityDef* base = model_.schema().entity("IFCPROPERTYSETDEFINITION");
        // The base class has GlobalId, OwnerHistory, Name and Description, hence 4 when the schema
        // does not offer it. The count works as a start because inherited attributes come first in
        // an instance's arguments.
        std::size_t first = base ? base->attributes.size() : 4;
        const auto& args = model_.args(definition);
        for (std::size_t i = first; i < def.attributes.size() && i < args.size(); ++i) {
            const auto& attribute = def.attributes[i];
            ValueCategory category = model_.schema().category(attribute.type);
            // Entity, aggregate and select attributes are left out altogether, not reported as
            // unsupported properties.
            if (category == ValueCategory::Entity || category == ValueCategory::Aggregate ||
                category == ValueCategory::Select)
                continue;
            Property property;
            property.name = attribute.name;
            // The file writes these attributes without a type around them, so the declared type is
            // passed in upper case to guide the conversion.
            if (args[i].kind != Kind::Null)
                property.values.push_back(data_value(args[i], to_upper(attribute.type.name), nullptr));
            property.empty = property.values.empty();
            set.properties.push_back(std::move(property));
        }
    }
    return set;
}

// Appends to `out` without clearing it. Definitions of an unknown class, or that are no property
// set definitions, are passed over, which keeps read_set's precondition.
void Relations::own_sets(const Instance& object, std::vector<PropertySet>& out) const {
    auto it = definitions_.find(&object);
    if (it == definitions_.end()) return;
    for (const Instance* definition : it->second) {
        if (!definition->def) continue;
        if (definition->def->is_a("IFCPROPERTYSETDEFINITION")) out.push_back(read_set(*definition));
    }
}

// Starts from the type's sets and lays the object's own over them. If the type gives
// Pset_WallCommon with FireRating EI30 and IsExternal true, and the object gives the same set with
// FireRating EI60, the result has EI60 and still IsExternal true. The sets are read again on each
// call.
std::vector<PropertySet> Relations::property_sets(const Instance& object) const {
    std::vector<PropertySet> sets;
    if (const Instance* type = type_of(object)) own_sets(*type, sets);
    std::vector<PropertySet> own;
    own_sets(object, own);
    for (auto& set : own) {
        // The search also sees own sets added earlier in this loop, so two own sets of one name
        // are merged, with the later one winning.
        auto same =
            std::find_if(sets.begin(), sets.end(), [&](const PropertySet& s) { return s.name == set.name; });
        if (same == sets.end()) {
            sets.push_back(std::move(set));
            continue;
        }
        // A property is replaced whole, kind of value and all, even when the object's own one is
        // empty.
        for (auto& property : set.properties) {
            auto it = std::find_if(same->properties.begin(), same->properties.end(),
                                   [&](const Property& p) { return p.name == property.name; });
            if (it == same->properties.end())
                same->properties.push_back(std::move(property));
            else
                *it = std::move(property);
        }
    }
    return sets;
}

// Climbs from each reference through ReferencedSource, collecting codes from the narrowest to the
// broadest until a classification names the system. A reference B.1 below B in system S gives the
// values B.1 and B with the system S.
void Relations::classifications_of(const Instance& object, std::vector<Classification>& out) const {
    auto it = classifications_.find(&object);
    if (it == classifications_.end()) return;
    for (const Instance* reference : it->second) {
        Classification entry;
        const Instance* node = reference;
        // The limit of 32 nodes ends a chain that leads back to itself, which would otherwise
        // never finish. A chain that ends without a classification leaves the system empty.
        for (int depth = 0; node && node->def && depth < 32; ++depth) {
            if (node->def->is_a("IFCCLASSIFICATION")) {
                entry.system = model_.text(*node, "Name");
                break;
            }
            std::string identification = model_.text(*node, "Identification");
            // IFC4 names the code Identification and IFC2X3 names it ItemReference; the one a
            // class lacks reads as empty text.
            if (identification.empty()) identification = model_.text(*node, "ItemReference");
            if (!identification.empty()) entry.values.push_back(identification);
            const step::Value* source = model_.attribute(*node, "ReferencedSource");
            node = source ? model_.resolve(*source) : nullptr;
        }
        out.push_back(std::move(entry));
    }
}

std::vector<Classification> Relations::classifications(const Instance& object) const {
    std::vector<Classification> own;
    classifications_of(object, own);
    if (const Instance* type = type_of(object)) {
        std::vector<Classification> inherited;
        classifications_of(*type, inherited);
        for (auto& entry : inherited) {
            // Entries are matched by system name, so those without a system count as one system
            // too.
            bool overridden = std::any_of(own.begin(), own.end(),
                                          [&](const Classification& c) { return c.system == entry.system; });
            if (!overridden) own.push_back(std::move(entry));
        }
    }
    return own;
}

// Goes depth first with its own stack instead of recursion, so deep nesting cannot exhaust the
// call stack. The names of a set come before those of its parts.
void Relations::materials_of(const Instance& root, std::vector<std::string>& out) const {
    // Sets may list themselves or share layers: each instance is read once and each name kept once,
    // so the walk costs what the instances it reaches hold, whatever their references do.
    std::unordered_set<const Instance*> visited{&root};
    std::unordered_set<std::string> named;
    std::vector<const Instance*> pending{&root};
    while (!pending.empty()) {
        // Refers to the instance itself, not to the stack's slot, so it stays valid after
        // pop_back.
        const Instance& material = *pending.back();
        pending.pop_back();
        if (!material.def) continue;
        // Attributes a class lacks read as empty, so one list of names serves sets, layers and
        // plain materials.
        for (std::string_view attribute : {"Name", "LayerSetName", "Category"}) {
            std::string text = model_.text(material, attribute);
            if (!text.empty() && named.insert(text).second) out.push_back(std::move(text));
        }
        // Inner parts are taken in the order they are listed: pushed in reverse, popped in order.
        std::vector<const Instance*> inner;
        // ForLayerSet and ForProfileSet lead from a usage to its set, the plural names from a set
        // to its parts, and Material from a part to its material.
        for (std::string_view attribute :
             {"ForLayerSet", "ForProfileSet", "MaterialLayers", "MaterialProfiles", "MaterialConstituents",
              "Materials", "Material"})
            for (const Instance* part : model_.references(material, attribute))
                if (visited.insert(part).second) inner.push_back(part);
        pending.insert(pending.end(), inner.rbegin(), inner.rend());
    }
}

// Asks whether a material is associated, not whether it has a name: this can be true where
// material_names is empty.
bool Relations::has_material(const Instance& object) const {
    if (materials_.contains(&object)) return true;
    const Instance* type = type_of(object);
    return type && materials_.contains(type);
}

std::vector<std::string> Relations::material_names(const Instance& object) const {
    std::vector<std::string> names;
    // These views point into the cached strings, so the cache must leave its entries in place
    // while others are added, as the standard maps do.
    std::unordered_set<std::string_view> listed;
    auto it = materials_.find(&object);
    // Materials are not merged: the type's are used only when the object has no association of its
    // own.
    if (it == materials_.end())
        if (const Instance* type = type_of(object)) it = materials_.find(type);
    if (it == materials_.end()) return names;
    for (const Instance* material : it->second) {
        auto cached = material_names_.find(material);
        // Objects often share a material definition, so each one is walked once and its names are
        // kept. This writes to the cache from a const method, so two threads must not call it at
        // once.
        if (cached == material_names_.end()) {
            std::vector<std::string> own;
            materials_of(*material, own);
            cached = material_names_.emplace(material, std::move(own)).first;
        }
        for (const auto& name : cached->second)
            if (listed.insert(name).second) names.push_back(name);
    }
    return names;
}

// Without parents the result is one shared empty list, so callers can loop without a test.
const std::vector<Parent>& Relations::parents(const Instance& object) const {
    static const std::vector<Parent> none;
    auto it = parents_.find(&object);
    return it == parents_.end() ? none : it->second;
}

std::optional<Relations::PredefinedType> Relations::predefined_type(const Instance& object) const {
    auto own = [&](const Instance& instance) -> std::optional<PredefinedType> {
        std::string value = enum_text(model_.attribute(instance, "PredefinedType"));
        if (value.empty()) return std::nullopt;
        if (value != "USERDEFINED") return PredefinedType{value, false};
        // USERDEFINED means that the real value stands in a text attribute whose name depends on
        // the class: ObjectType for occurrences, the others for kinds of type. The flag marks such
        // free text, to keep it apart from an enumeration value.
        for (std::string_view attribute : {"ObjectType", "ElementType", "ProcessType", "ResourceType"}) {
            std::string text = model_.text(instance, attribute);
            if (!text.empty()) return PredefinedType{text, true};
        }
        return PredefinedType{value, false};
    };
    auto value = own(object);
    // NOTDEFINED gives way to the type's value: an object with NOTDEFINED whose type says
    // PARTITIONING yields PARTITIONING. If the type has no value either, the object's NOTDEFINED,
    // or nothing, is returned at the end.
    if (value && value->value != "NOTDEFINED") return value;
    if (const Instance* type = type_of(object)) {
        auto inherited = own(*type);
        if (inherited) return inherited;
    }
    return value;
}

}  // namespace ifc_sidecar::ifc
