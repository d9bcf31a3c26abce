/*
 * Reads from one model the facts that a comparison needs about each product. read_version_facts
 * goes once through the instances, takes attributes from the model and types, parents, properties,
 * materials and classifications from the relations, and leaves placements and shapes to a
 * PlacementResolver and a ShapeDigest that serve the whole pass. Lists are brought into a fixed
 * order on the way, so that the same content written in another order yields equal facts.
 */
#include "diff/element_facts.hpp"

#include <algorithm>
#include <string_view>

#include "diff/geometry_walk.hpp"

namespace ifc_sidecar::diff {

namespace {

using Kind = step::Value::Kind;

// Gives an empty text when the attribute is unset or holds something other than an enumeration
// value, so callers need no null check.
std::string enum_text(const ifc::Model& model, const ifc::Instance& instance, std::string_view attribute) {
    const step::Value* value = model.attribute(instance, attribute);
    return value && value->kind == Kind::Enum ? value->text : std::string();
}

std::optional<Link> link_to(const ifc::Model& model, const ifc::Instance* target) {
    if (!target) return std::nullopt;
    return Link{model.text(*target, "GlobalId"), model.text(*target, "Name")};
}

// std::unique only drops neighbours that are equal, hence the sort first: B, A, B becomes A, B.
void sort_unique(std::vector<std::string>& list) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

constexpr std::pair<std::string_view, std::string_view> kSiSymbols[] = {
    {"EXA", "E"},   {"PETA", "P"},  {"TERA", "T"},  {"GIGA", "G"},  {"MEGA", "M"},  {"KILO", "k"},
    {"HECTO", "h"}, {"DECA", "da"}, {"DECI", "d"},  {"CENTI", "c"}, {"MILLI", "m"}, {"MICRO", "µ"},
    {"NANO", "n"},  {"PICO", "p"},  {"FEMTO", "f"}, {"ATTO", "a"},
};

}  // namespace

bool usable_global_id(const std::string& id) {
    if (id.size() != 22) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
               c == '$';
    });
}

std::string length_unit_symbol(const ifc::Model& model) {
    // The first length unit that yields a symbol wins. An SI unit with prefix MILLI gives "m" +
    // "m" = "mm" and one without a prefix gives "m"; any other unit goes by its own name, and one
    // without a name is passed over.
    for (const ifc::Instance* assignment : model.of_type("IFCUNITASSIGNMENT")) {
        for (const ifc::Instance* unit : model.references(*assignment, "Units")) {
            if (!unit->def || enum_text(model, *unit, "UnitType") != "LENGTHUNIT") continue;
            if (unit->def->is_a("IFCSIUNIT")) {
                std::string prefix = enum_text(model, *unit, "Prefix");
                for (const auto& [name, symbol] : kSiSymbols)
                    if (prefix == name) return std::string(symbol) + "m";
                return "m";
            }
            std::string name = model.text(*unit, "Name");
            if (!name.empty()) return name;
        }
    }
    return "m";
}

VersionFacts read_version_facts(const ifc::Relations& relations) {
    const ifc::Model& model = relations.model();
    // One resolver and one digest for all products, so that a placement or a piece of geometry
    // shared by many of them is worked out once.
    PlacementResolver placements(model);
    ShapeDigest shapes(model);
    VersionFacts version{model.schema().name(), length_unit_symbol(model), {}};
    std::vector<ElementFacts>& out = version.elements;
    for (const auto& instance : model.instances()) {
        // Instances without a schema definition are skipped first, because is_a() is called
        // through that pointer.
        if (!instance.def || !instance.def->is_a("IFCPRODUCT")) continue;
        ElementFacts facts;
        facts.instance = &instance;
        facts.global_id = model.text(instance, "GlobalId");
        facts.ifc_class = instance.def->name;
        if (auto predefined = relations.predefined_type(instance)) facts.predefined_type = predefined->value;
        facts.name = model.text(instance, "Name");
        facts.description = model.text(instance, "Description");
        facts.object_type = model.text(instance, "ObjectType");
        facts.tag = model.text(instance, "Tag");
        facts.type = link_to(model, relations.type_of(instance));
        // An element can have several parents. The first containing one and the first aggregating
        // one are kept, and later ones of the same relation are ignored.
        for (const auto& parent : relations.parents(instance)) {
            if (parent.relation == ifc::Relation::Contains && !facts.container)
                facts.container = link_to(model, parent.whole);
            else if (parent.relation == ifc::Relation::Aggregates && !facts.parent)
                facts.parent = link_to(model, parent.whole);
        }
        // The joined name is the map's key, so if two sets yield the same "Set.Property", the last
        // one read stays. The map's ordering by name is what the merge walk in the comparison
        // relies on.
        for (auto& set : relations.property_sets(instance))
            for (auto& property : set.properties)
                facts.properties[set.name + "." + property.name] = std::move(property.values);
        facts.materials = relations.material_names(instance);
        sort_unique(facts.materials);
        for (const auto& classification : relations.classifications(instance)) {
            // System S with values A and B gives "S: A / B"; without values the entry is just
            // "S:".
            std::string entry = classification.system + ":";
            for (std::size_t i = 0; i < classification.values.size(); ++i)
                entry += (i ? " / " : " ") + classification.values[i];
            facts.classifications.push_back(std::move(entry));
        }
        sort_unique(facts.classifications);
        // The placement stays empty if the attribute is absent, refers to nothing or cannot be
        // resolved, and the comparison then treats the element as having none.
        if (const step::Value* placement = model.attribute(instance, "ObjectPlacement"))
            if (const ifc::Instance* target = model.resolve(*placement))
                facts.placement = placements.resolve(*target);
        if (const step::Value* shape = model.attribute(instance, "Representation"))
            if (const ifc::Instance* target = model.resolve(*shape))
                facts.shape = shapes.of_product_shape(*target);
        out.push_back(std::move(facts));
    }
    return version;
}

}  // namespace ifc_sidecar::diff
