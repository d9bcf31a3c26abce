#pragma once
// Schema-aware view of the IFC versions the engine knows (IFC2X3, IFC4, IFC4X3): entities with
// their inheritance, attributes in file order (inherited first), derived and inverse attributes,
// and the defined, enumeration and select types. Built from the EXPRESS schemas at build time.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ifc_sidecar::ifc {

// What an attribute holds once its named types are followed to the end.
enum class ValueCategory {
    Real,
    Integer,
    Number,
    String,
    Boolean,
    Logical,
    Binary,
    Enumeration,
    Select,
    Entity,
    Aggregate,
    Unknown
};

struct TypeRef {
    enum class Kind { Simple, Named };
    Kind kind = Kind::Named;
    std::string name;         // REAL, STRING... for Simple; the schema's spelling for Named
    int aggregate_depth = 0;  // LIST OF LIST OF x has depth 2
};

struct AttributeDef {
    std::string name;
    bool optional = false;
    bool derived = false;  // redeclared as DERIVE in this entity or a supertype of it: written '*'
    TypeRef type;
};

struct InverseDef {
    std::string name;
    std::string entity;         // the referencing entity (upper case)
    std::string for_attribute;  // its attribute that points here
};

struct EntityDef {
    std::string name;   // IfcWall
    std::string upper;  // IFCWALL
    const EntityDef* supertype = nullptr;
    bool abstract = false;
    std::vector<AttributeDef> attributes;  // every explicit attribute, inherited ones first
    std::vector<std::string> derived;      // derived attributes that take no place in the file
    std::vector<InverseDef> inverses;      // own and inherited

    std::optional<std::size_t> attribute_index(std::string_view name) const;
    bool is_a(std::string_view upper_name) const;
    bool is_a(const EntityDef& other) const;
    bool has_derived(std::string_view name) const;
    const InverseDef* inverse(std::string_view name) const;
};

struct TypeDef {
    enum class Kind { Defined, Enumeration, Select };
    std::string name;
    std::string upper;
    Kind kind = Kind::Defined;
    TypeRef underlying;               // Defined
    std::vector<std::string> values;  // Enumeration: the values; Select: the members
};

class Schema {
public:
    // "IFC2X3", "IFC4", "IFC4X3" (also "IFC4X3_ADD2" and the other IFC4X3 spellings); case
    // insensitive. Null for a schema the engine does not know.
    static const Schema* find(std::string_view identifier);

    explicit Schema(std::string name, std::string_view json);
    Schema(const Schema&) = delete;
    Schema& operator=(const Schema&) = delete;

    const std::string& name() const { return name_; }
    const EntityDef* entity(std::string_view upper_name) const;
    const TypeDef* type(std::string_view upper_name) const;
    // Follows named types to what the value holds; aggregates report Aggregate.
    ValueCategory category(const TypeRef& ref) const;
    const std::vector<std::unique_ptr<EntityDef>>& entities() const { return entities_; }
    const std::vector<std::unique_ptr<TypeDef>>& types() const { return types_; }

private:
    std::string name_;
    std::vector<std::unique_ptr<EntityDef>> entities_;
    std::vector<std::unique_ptr<TypeDef>> types_;
    std::map<std::string, const EntityDef*, std::less<>> entity_by_name_;
    std::map<std::string, const TypeDef*, std::less<>> type_by_name_;
};

std::string to_upper(std::string_view text);

}  // namespace ifc_sidecar::ifc
