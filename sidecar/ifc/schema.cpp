/*
 * Turns the JSON description of each IFC version into linked entity and type tables, then answers
 * questions about inheritance, attributes and value categories from them. The constructor loads
 * the types, creates every entity, and only then completes each one after its supertype, so
 * attribute and inverse lookups read a single flattened entity. Schema::find builds all versions
 * together on its first call and hands out pointers into that shared set. Entity and type names
 * are compared in upper case, attribute names in the schema's own spelling.
 */
#include "ifc/schema.hpp"

#include <functional>
#include <nlohmann/json.hpp>

#include "ifc/schema_data.hpp"

namespace ifc_sidecar::ifc {

namespace {

// Each "agg" wrapper adds one level of depth before the innermost type is read: a list of lists of
// IfcLabel gives depth 2 and the name IfcLabel. A missing key throws.
TypeRef read_type(const nlohmann::json& j) {
    TypeRef ref;
    const nlohmann::json* node = &j;
    while (node->at("k") == "agg") {
        ++ref.aggregate_depth;
        node = &node->at("of");
    }
    ref.kind = node->at("k") == "simple" ? TypeRef::Kind::Simple : TypeRef::Kind::Named;
    ref.name = node->at("t").get<std::string>();
    return ref;
}

ValueCategory simple_category(std::string_view name) {
    if (name == "REAL") return ValueCategory::Real;
    if (name == "INTEGER") return ValueCategory::Integer;
    if (name == "NUMBER") return ValueCategory::Number;
    if (name == "STRING") return ValueCategory::String;
    if (name == "BOOLEAN") return ValueCategory::Boolean;
    if (name == "LOGICAL") return ValueCategory::Logical;
    if (name == "BINARY") return ValueCategory::Binary;
    return ValueCategory::Unknown;
}

}  // namespace

// Changes ASCII letters only, whatever the locale; the bytes of other characters pass through as
// they are.
std::string to_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Attributes redeclared as derived keep their slot and are counted, so the index matches the
// argument's position in the file.
std::optional<std::size_t> EntityDef::attribute_index(std::string_view attribute) const {
    for (std::size_t i = 0; i < attributes.size(); ++i)
        if (attributes[i].name == attribute) return i;
    return std::nullopt;
}

// The walk starts at the entity itself, so IfcWall is an IFCWALL. A name not in upper case matches
// nothing.
bool EntityDef::is_a(std::string_view upper_name) const {
    for (const EntityDef* e = this; e; e = e->supertype)
        if (e->upper == upper_name) return true;
    return false;
}

// Compares addresses, so both definitions must come from the same Schema object; the IfcWall of
// another version is a different entity here.
bool EntityDef::is_a(const EntityDef& other) const {
    for (const EntityDef* e = this; e; e = e->supertype)
        if (e == &other) return true;
    return false;
}

// Derived names live in two places: those without a slot in `derived`, and redeclared explicit
// attributes as a flag on their slot.
bool EntityDef::has_derived(std::string_view attribute) const {
    for (const auto& d : derived)
        if (d == attribute) return true;
    for (const auto& a : attributes)
        if (a.derived && a.name == attribute) return true;
    return false;
}

const InverseDef* EntityDef::inverse(std::string_view attribute) const {
    for (const auto& i : inverses)
        if (i.name == attribute) return &i;
    return nullptr;
}

Schema::Schema(std::string name, std::string_view json) : name_(std::move(name)) {
    auto doc = nlohmann::json::parse(json);
    for (const auto& t : doc.at("types")) {
        auto def = std::make_unique<TypeDef>();
        def->name = t.at("n").get<std::string>();
        def->upper = to_upper(def->name);
        if (t.at("k") == "enum") {
            def->kind = TypeDef::Kind::Enumeration;
            def->values = t.at("v").get<std::vector<std::string>>();
        } else if (t.at("k") == "select") {
            def->kind = TypeDef::Kind::Select;
            def->values = t.at("v").get<std::vector<std::string>>();
        } else {
            def->underlying = read_type(t.at("u"));
        }
        // The map keeps a raw pointer to the heap object. It is taken before the move and stays
        // valid when the vector grows, because only the owning pointers are relocated.
        type_by_name_[def->upper] = def.get();
        types_.push_back(std::move(def));
    }
    // Entities come in schema order, which is alphabetical rather than by inheritance: build
    // them all first, then resolve supertypes and flatten attributes parent-first.
    std::map<std::string, const nlohmann::json*, std::less<>> source;
    std::map<std::string, EntityDef*, std::less<>> building;
    for (const auto& e : doc.at("entities")) {
        auto def = std::make_unique<EntityDef>();
        def->name = e.at("n").get<std::string>();
        def->upper = to_upper(def->name);
        def->abstract = e.at("a").get<int>() != 0;
        // Points into `doc`, which must stay alive and unchanged until the last entity is
        // complete.
        source[def->upper] = &e;
        building[def->upper] = def.get();
        entity_by_name_[def->upper] = def.get();
        entities_.push_back(std::move(def));
    }
    std::map<const EntityDef*, bool> done;
    std::function<void(EntityDef&)> complete = [&](EntityDef& def) {
        // An entity may already have been completed as another's supertype; a second pass would
        // append its attributes twice. Marking it before the recursion also stops a cycle of
        // supertypes.
        if (done[&def]) return;
        done[&def] = true;
        const auto& e = *source.at(def.upper);
        if (!e.at("s").is_null()) {
            auto parent = building.find(to_upper(e.at("s").get<std::string>()));
            // A supertype that the document does not define leaves the entity as a root with only
            // its own attributes.
            if (parent != building.end()) {
                auto& base = *parent->second;
                // The base has to be complete before its lists are copied, or attributes from
                // further up would be lost.
                complete(base);
                def.supertype = &base;
                def.attributes = base.attributes;
                def.derived = base.derived;
                def.inverses = base.inverses;
            }
        }
        for (const auto& a : e.at("x")) {
            AttributeDef attr;
            attr.name = a.at("n").get<std::string>();
            attr.optional = a.at("o").get<int>() != 0;
            attr.type = read_type(a.at("t"));
            def.attributes.push_back(std::move(attr));
        }
        for (const auto& d : e.at("d")) {
            auto derived_name = d.get<std::string>();
            bool redeclared = false;
            // The lists are copies, so the flag reaches this entity and its subtypes but not the
            // supertype: IfcSIUnit derives Dimensions, while IfcNamedUnit keeps it as an ordinary
            // attribute.
            for (auto& attr : def.attributes)
                if (attr.name == derived_name) attr.derived = redeclared = true;
            if (!redeclared) def.derived.push_back(derived_name);
        }
        for (const auto& i : e.at("i"))
            def.inverses.push_back({i.at("n").get<std::string>(), to_upper(i.at("e").get<std::string>()),
                                    i.at("f").get<std::string>()});
    };
    for (auto& def : entities_) complete(*def);
}

const EntityDef* Schema::entity(std::string_view upper_name) const {
    auto it = entity_by_name_.find(upper_name);
    return it == entity_by_name_.end() ? nullptr : it->second;
}

const TypeDef* Schema::type(std::string_view upper_name) const {
    auto it = type_by_name_.find(upper_name);
    return it == type_by_name_.end() ? nullptr : it->second;
}

ValueCategory Schema::category(const TypeRef& ref) const {
    if (ref.aggregate_depth > 0) return ValueCategory::Aggregate;
    if (ref.kind == TypeRef::Kind::Simple) return simple_category(ref.name);
    std::string upper = to_upper(ref.name);
    // IfcPositiveLengthMeasure leads to IfcLengthMeasure and then to REAL, giving Real on the
    // second pass. The limit of 16 names makes a circular definition end as Unknown.
    for (int guard = 0; guard < 16; ++guard) {
        if (entity(upper)) return ValueCategory::Entity;
        const TypeDef* def = type(upper);
        if (!def) return ValueCategory::Unknown;
        if (def->kind == TypeDef::Kind::Enumeration) return ValueCategory::Enumeration;
        if (def->kind == TypeDef::Kind::Select) return ValueCategory::Select;
        // A defined type can itself be a list, as IfcCompoundPlaneAngleMeasure is, even when the
        // reference to it has depth 0.
        if (def->underlying.aggregate_depth > 0) return ValueCategory::Aggregate;
        if (def->underlying.kind == TypeRef::Kind::Simple) return simple_category(def->underlying.name);
        upper = to_upper(def->underlying.name);
    }
    return ValueCategory::Unknown;
}

// The static's initialization runs once even when several threads arrive together; if it throws,
// the next call tries again.
const Schema* Schema::find(std::string_view identifier) {
    // Built on first use and never changed afterwards.
    static const std::vector<std::unique_ptr<Schema>> schemas = [] {
        std::vector<std::unique_ptr<Schema>> all;
        for (const auto& source : generated::schema_sources())
            all.push_back(std::make_unique<Schema>(std::string(source.name), source.json));
        return all;
    }();
    std::string wanted = to_upper(identifier);
    // Folds spellings such as "ifc4x3_add2" into IFC4X3. Other identifiers must equal a schema
    // name apart from case.
    if (wanted.starts_with("IFC4X3")) wanted = "IFC4X3";
    for (const auto& schema : schemas)
        if (schema->name() == wanted) return schema.get();
    return nullptr;
}

}  // namespace ifc_sidecar::ifc
