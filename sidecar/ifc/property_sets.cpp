/*
 * Loads the standard set definitions of a schema version from compiled JSON and answers which sets
 * apply to which class. The constructor resolves each set's class names against the schema once
 * and keeps them in a list parallel to the sets, so a later question needs only the set's position
 * and some subclass tests. PropertySetTable::find matches the version asked for to a compiled
 * source and builds that table on first use; later calls share it.
 */
#include "ifc/property_sets.hpp"

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>

#include "ifc/property_set_data.hpp"

namespace ifc_sidecar::ifc {

namespace {

// A name not listed here falls to Single instead of failing.
StandardValueKind value_kind(std::string_view name) {
    if (name == "enumerated") return StandardValueKind::Enumerated;
    if (name == "bounded") return StandardValueKind::Bounded;
    if (name == "list") return StandardValueKind::List;
    if (name == "table") return StandardValueKind::Table;
    if (name == "reference") return StandardValueKind::Reference;
    if (name == "complex") return StandardValueKind::Complex;
    if (name == "quantity") return StandardValueKind::Quantity;
    return StandardValueKind::Single;
}

// The type object of an occurrence class or the occurrence class of a type object, where the
// schema has one: IFCWALL and IFCWALLTYPE, IFCDOOR and IFCDOORSTYLE (IFC2X3).
const EntityDef* counterpart(const Schema& schema, const EntityDef& entity) {
    const std::string& name = entity.upper;
    // Shortening comes first: IFCWALLTYPE is cut to IFCWALL. The size test keeps a bare suffix
    // from becoming an empty name, and a shortened name the schema lacks lets the search go on.
    for (std::string_view suffix : {"TYPE", "STYLE"})
        if (name.size() > suffix.size() && name.ends_with(suffix))
            if (const EntityDef* occurrence = schema.entity(name.substr(0, name.size() - suffix.size())))
                return occurrence;
    // TYPE is tried before STYLE, so a class that has both gets the TYPE one.
    for (std::string_view suffix : {"TYPE", "STYLE"})
        if (const EntityDef* type = schema.entity(name + std::string(suffix))) return type;
    return nullptr;
}

}  // namespace

const StandardProperty* StandardPropertySet::property(std::string_view wanted) const {
    for (const auto& p : properties)
        if (p.name == wanted) return &p;
    return nullptr;
}

bool has_reserved_set_prefix(std::string_view name) {
    return name.starts_with("Pset_") || name.starts_with("Qto_");
}

// The JSON must list the sets in increasing byte order of their names, because set() searches by
// halves and nothing here sorts them. Malformed JSON or a missing key throws.
PropertySetTable::PropertySetTable(const Schema& schema, std::string_view json) : schema_(schema) {
    auto doc = nlohmann::json::parse(json);
    sets_.reserve(doc.size());
    for (const auto& s : doc) {
        StandardPropertySet set;
        set.name = s.at("n").get<std::string>();
        set.quantities = s.at("k") == "Q";
        has_quantity_sets_ = has_quantity_sets_ || set.quantities;
        set.applicable_classes = s.at("c").get<std::vector<std::string>>();
        for (const auto& p : s.at("p")) {
            StandardProperty property;
            property.name = p.at("n").get<std::string>();
            property.kind = value_kind(p.at("v").get<std::string>());
            property.data_type = p.at("t").get<std::string>();
            property.enumeration = p.at("e").get<std::vector<std::string>>();
            property.definition = p.at("d").get<std::string>();
            set.properties.push_back(std::move(property));
        }
        std::vector<const EntityDef*> classes;
        // Names the schema lacks are dropped. The definitions spell classes in mixed case, hence
        // to_upper before the lookup. A set for IfcWall ends up with both IFCWALL and IFCWALLTYPE.
        for (const auto& name : set.applicable_classes)
            if (const EntityDef* def = schema.entity(to_upper(name))) {
                classes.push_back(def);
                if (const EntityDef* other = counterpart(schema, *def)) classes.push_back(other);
            }
        // Pushed even when empty, so that a position in classes_ always belongs to the same
        // position in sets_.
        classes_.push_back(std::move(classes));
        sets_.push_back(std::move(set));
    }
}

const StandardPropertySet* PropertySetTable::set(std::string_view name) const {
    auto it = std::lower_bound(sets_.begin(), sets_.end(), name,
                               [](const StandardPropertySet& s, std::string_view n) { return s.name < n; });
    // The search gives the first name not below the wanted one, which may be a different name or
    // the end.
    return it != sets_.end() && it->name == name ? &*it : nullptr;
}

bool PropertySetTable::applies_to(const StandardPropertySet& set, const EntityDef& entity) const {
    // Only a set of this table has its classes here.
    const std::less<const StandardPropertySet*> before;
    // std::less orders pointers to unrelated objects too, which the built-in comparison does not
    // promise. The test goes by address, so a copy of a set is refused even when its contents are
    // equal.
    if (before(&set, sets_.data()) || !before(&set, sets_.data() + sets_.size())) return false;
    const auto& classes = classes_[static_cast<std::size_t>(&set - sets_.data())];
    if (classes.empty()) return true;
    // The counterpart of the class asked about counts as well as those stored with the set: when a
    // set names a class without a type class, the type class of one of its subclasses still
    // matches through its occurrence class.
    const EntityDef* other = counterpart(schema_, entity);
    return std::any_of(classes.begin(), classes.end(),
                       [&](const EntityDef* c) { return entity.is_a(*c) || (other && other->is_a(*c)); });
}

std::vector<const StandardPropertySet*> PropertySetTable::applicable_to(const EntityDef& entity) const {
    std::vector<const StandardPropertySet*> out;
    for (const auto& set : sets_)
        if (applies_to(set, entity)) out.push_back(&set);
    return out;
}

namespace {

// The table of the I-th compiled source, built when first asked for (a check usually needs one
// version of three) and never changed afterwards.
template <std::size_t I>
const PropertySetTable* table_of_source() {
    static const std::unique_ptr<PropertySetTable> table = []() -> std::unique_ptr<PropertySetTable> {
        const auto& sources = generated::property_set_sources();
        if (I >= sources.size()) return nullptr;
        const Schema* schema = Schema::find(sources[I].schema);
        return schema ? std::make_unique<PropertySetTable>(*schema, sources[I].json) : nullptr;
    }();
    return table.get();
}

// A template argument must be a constant, so this array turns a position known only at run time
// into a call. It has four slots: a fifth source would need another entry to be reachable.
constexpr const PropertySetTable* (*kTables[])() = {table_of_source<0>, table_of_source<1>,
                                                    table_of_source<2>, table_of_source<3>};

}  // namespace

const PropertySetTable* PropertySetTable::find(std::string_view version) {
    const Schema* schema = Schema::find(version);
    if (!schema) return nullptr;
    const auto& sources = generated::property_set_sources();
    // Schemas are compared by address, not by spelling, so different spellings that Schema::find
    // resolves to one schema reach the same table.
    for (std::size_t i = 0; i < sources.size() && i < std::size(kTables); ++i)
        if (Schema::find(sources[i].schema) == schema) return kTables[i]();
    return nullptr;
}

}  // namespace ifc_sidecar::ifc
