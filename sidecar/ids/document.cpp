#include "ids/document.hpp"

#include <libxml/parser.h>
#include <cstring>
#include <exception>
#include <set>

#include "ids/ids_schema.hpp"
#include "ids/xml_handles.hpp"
#include "ifc/schema.hpp"

namespace ifc_sidecar::ids {

namespace {

constexpr const char* kIdsNamespace = "http://standards.buildingsmart.org/IDS";
constexpr const char* kXsNamespace = "http://www.w3.org/2001/XMLSchema";
constexpr std::size_t kMaxDocumentBytes = 32u * 1024u * 1024u;

bool is(const xmlNode* node, const char* name, const char* ns = kIdsNamespace) {
    return node && node->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0 && node->ns &&
           std::strcmp(reinterpret_cast<const char*>(node->ns->href), ns) == 0;
}

const xmlNode* child(const xmlNode* node, const char* name, const char* ns = kIdsNamespace) {
    for (const xmlNode* c = node ? node->children : nullptr; c; c = c->next)
        if (is(c, name, ns)) return c;
    return nullptr;
}

std::string text_of(const xmlNode* node) {
    if (!node) return {};
    xmlChar* content = xmlNodeGetContent(node);
    std::string out = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return out;
}

std::optional<std::string> attribute(const xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value) return std::nullopt;
    std::string out = reinterpret_cast<const char*>(value);
    xmlFree(value);
    return out;
}

std::string trim(std::string text) {
    auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

struct Problems {
    std::vector<IdsProblem> list;
    int line = 0;  // where the reader is, for the problems it finds there
    void add(std::string en, std::string es) { list.push_back({std::move(es), std::move(en), line}); }
};

int line_of(const xmlNode* node) {
    return node ? static_cast<int>(xmlGetLineNo(node)) : 0;
}

// idsValue: <simpleValue> or <xs:restriction>.
Restriction read_value(const xmlNode* node, Problems& problems) {
    Restriction r;
    if (const xmlNode* simple = child(node, "simpleValue")) {
        r.simple = text_of(simple);
        return r;
    }
    const xmlNode* restriction = child(node, "restriction", kXsNamespace);
    if (!restriction) return r;
    r.base = attribute(restriction, "base").value_or("");
    for (const xmlNode* c = restriction->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE || !is(c, reinterpret_cast<const char*>(c->name), kXsNamespace))
            continue;
        RestrictionFacet facet{reinterpret_cast<const char*>(c->name), attribute(c, "value").value_or("")};
        // Annotations and nested types carry no value to check against.
        if (facet.kind == "annotation" || facet.kind == "simpleType") continue;
        if (auto error = r.add(facet.kind, facet.value); error != FacetError::None) {
            IdsProblem problem = facet_problem(error, facet);
            problems.line = line_of(c);
            problems.add(std::move(problem.en), std::move(problem.es));
        }
    }
    return r;
}

Cardinality read_cardinality(const xmlNode* node) {
    auto value = attribute(node, "cardinality").value_or("required");
    if (value == "optional") return Cardinality::Optional;
    if (value == "prohibited") return Cardinality::Prohibited;
    return Cardinality::Required;
}

EntityFacet read_entity(const xmlNode* node, Problems& problems) {
    EntityFacet facet;
    facet.name = read_value(child(node, "name"), problems);
    if (const xmlNode* predefined = child(node, "predefinedType"))
        facet.predefined_type = read_value(predefined, problems);
    facet.instructions = attribute(node, "instructions").value_or("");
    return facet;
}

std::optional<Facet> read_facet(const xmlNode* node, Problems& problems) {
    auto instructions = attribute(node, "instructions").value_or("");
    auto uri = attribute(node, "uri").value_or("");
    if (is(node, "entity")) return read_entity(node, problems);
    if (is(node, "attribute")) {
        AttributeFacet facet;
        facet.name = read_value(child(node, "name"), problems);
        if (const xmlNode* value = child(node, "value")) facet.value = read_value(value, problems);
        facet.cardinality = read_cardinality(node);
        facet.instructions = instructions;
        return facet;
    }
    if (is(node, "property")) {
        PropertyFacet facet;
        facet.property_set = read_value(child(node, "propertySet"), problems);
        facet.base_name = read_value(child(node, "baseName"), problems);
        if (const xmlNode* value = child(node, "value")) facet.value = read_value(value, problems);
        facet.data_type = ifc::to_upper(attribute(node, "dataType").value_or(""));
        facet.cardinality = read_cardinality(node);
        facet.uri = uri;
        facet.instructions = instructions;
        return facet;
    }
    if (is(node, "classification")) {
        ClassificationFacet facet;
        if (const xmlNode* value = child(node, "value")) facet.value = read_value(value, problems);
        if (const xmlNode* system = child(node, "system")) facet.system = read_value(system, problems);
        facet.cardinality = read_cardinality(node);
        facet.uri = uri;
        facet.instructions = instructions;
        return facet;
    }
    if (is(node, "material")) {
        MaterialFacet facet;
        if (const xmlNode* value = child(node, "value")) facet.value = read_value(value, problems);
        facet.cardinality = read_cardinality(node);
        facet.uri = uri;
        facet.instructions = instructions;
        return facet;
    }
    if (is(node, "partOf")) {
        PartOfFacet facet;
        facet.entity = read_entity(child(node, "entity"), problems);
        facet.relation = ifc::to_upper(attribute(node, "relation").value_or(""));
        facet.cardinality = read_cardinality(node);
        facet.instructions = instructions;
        return facet;
    }
    return std::nullopt;
}

std::vector<Facet> read_facets(const xmlNode* parent, Problems& problems) {
    std::vector<Facet> facets;
    for (const xmlNode* c = parent ? parent->children : nullptr; c; c = c->next)
        if (auto facet = read_facet(c, problems)) facets.push_back(std::move(*facet));
    return facets;
}

int read_occurs(const xmlNode* node, const char* name, int fallback) {
    auto value = attribute(node, name);
    if (!value) return fallback;
    if (*value == "unbounded") return -1;
    try {
        return std::stoi(*value);
    } catch (const std::exception&) {
        return fallback;
    }
}

Specification read_specification(const xmlNode* node, Problems& problems) {
    Specification spec;
    spec.name = attribute(node, "name").value_or("");
    spec.description = attribute(node, "description").value_or("");
    spec.identifier = attribute(node, "identifier").value_or("");
    spec.instructions = attribute(node, "instructions").value_or("");
    std::string versions = attribute(node, "ifcVersion").value_or("");
    std::size_t pos = 0;
    while (pos < versions.size()) {
        auto end = versions.find_first_of(" \t\r\n", pos);
        if (end == std::string::npos) end = versions.size();
        if (end > pos) spec.ifc_versions.push_back(versions.substr(pos, end - pos));
        pos = end + 1;
    }
    const xmlNode* applicability = child(node, "applicability");
    spec.min_occurs = read_occurs(applicability, "minOccurs", 1);
    spec.max_occurs = read_occurs(applicability, "maxOccurs", -1);
    spec.applicability = read_facets(applicability, problems);
    const xmlNode* requirements = child(node, "requirements");
    spec.requirements = read_facets(requirements, problems);
    spec.requirements_description = attribute(requirements, "description").value_or("");
    return spec;
}

// ---- checks against the IFC schemas the specification names ----

class SchemaCheck {
public:
    SchemaCheck(const Specification& spec, Problems& problems) : spec_(spec), problems_(problems) {
        for (const auto& version : spec.ifc_versions) {
            if (const ifc::Schema* schema = ifc::Schema::find(version)) schemas_.push_back(schema);
        }
    }

    void run() {
        if (spec_.max_occurs == 0 && !spec_.requirements.empty())
            fail("a prohibited specification cannot have requirements",
                 "una especificación prohibida no puede tener requisitos");
        const EntityFacet* applicable_entity = nullptr;
        for (const auto& facet : spec_.applicability)
            if (const auto* entity = std::get_if<EntityFacet>(&facet)) {
                check_entity(*entity);
                applicable_entity = entity;
            }
        for (const auto& facet : spec_.applicability) check_non_entity(facet, applicable_entity);
        for (const auto& facet : spec_.requirements) {
            if (const auto* entity = std::get_if<EntityFacet>(&facet)) {
                check_entity(*entity);
                if (applicable_entity) check_compatible(*applicable_entity, *entity);
            }
            check_non_entity(facet, applicable_entity);
        }
    }

private:
    void fail(std::string en, std::string es) {
        problems_.add("specification '" + spec_.name + "': " + en,
                      "especificación «" + spec_.name + "»: " + es);
    }

    void check_entity(const EntityFacet& facet) {
        auto names = facet.name.literals();
        for (const ifc::Schema* schema : schemas_) {
            if (names) {
                for (const auto& name : *names) {
                    const ifc::EntityDef* def = schema->entity(name);
                    if (!def || name != def->upper) {
                        fail("'" + name + "' is not an IFC class of " + schema->name() +
                                 " (classes are written in upper case)",
                             "«" + name + "» no es una clase IFC de " + schema->name() +
                                 " (las clases se escriben en mayúsculas)");
                        continue;
                    }
                    if (facet.predefined_type && !def->attribute_index("PredefinedType"))
                        fail("the class '" + name + "' has no predefined type in " + schema->name(),
                             "la clase «" + name + "» no tiene tipo predefinido en " + schema->name());
                }
            } else {
                bool any = false;
                for (const auto& def : schema->entities()) any = any || facet.name.matches_text(def->upper);
                if (!any)
                    fail("no IFC class of " + schema->name() + " matches the entity name",
                         "ninguna clase IFC de " + schema->name() + " cumple el nombre de entidad");
            }
        }
    }

    // A requirement on the class that no applicable element can meet makes the specification
    // impossible: subclasses do not count as the class.
    void check_compatible(const EntityFacet& applicable, const EntityFacet& required) {
        auto names = applicable.name.literals();
        if (!names) return;
        for (const auto& name : *names)
            if (!required.name.matches_text(name))
                fail("the required class can never match the applicable class '" + name + "'",
                     "la clase exigida nunca puede coincidir con la clase aplicable «" + name + "»");
    }

    std::vector<const ifc::EntityDef*> applicable_classes(const ifc::Schema& schema,
                                                          const EntityFacet* entity) {
        std::vector<const ifc::EntityDef*> out;
        if (!entity) return out;
        if (auto names = entity->name.literals()) {
            for (const auto& name : *names)
                if (const auto* def = schema.entity(name)) out.push_back(def);
        }
        return out;
    }

    void check_value_against(ifc::ValueCategory category, const Restriction& value,
                             const std::string& what_en, const std::string& what_es) {
        using C = ifc::ValueCategory;
        if (category == C::Aggregate || category == C::Entity || category == C::Select) {
            fail(what_en + " holds a list, an object or a choice of types: its value cannot be checked",
                 what_es +
                     " contiene una lista, un objeto o una selección de tipos: su valor no se puede "
                     "comprobar");
            return;
        }
        bool numeric = category == C::Real || category == C::Integer || category == C::Number;
        if ((numeric || category == C::Boolean || category == C::Logical) && !value.patterns.empty())
            fail("a pattern only applies to text, and " + what_en + " is not text",
                 "un patrón solo se aplica a textos, y " + what_es + " no es un texto");
        std::vector<std::string> literals = value.enumeration;
        if (value.simple) literals.push_back(*value.simple);
        for (const auto& literal : literals) {
            if ((category == C::Boolean || category == C::Logical) && literal != "true" && literal != "false")
                fail("booleans are written 'true' or 'false', not '" + literal + "'",
                     "los valores lógicos se escriben «true» o «false», no «" + literal + "»");
            if (category == C::Integer && !is_integer_literal(literal))
                fail("'" + literal + "' is not an integer, and " + what_en + " is one",
                     "«" + literal + "» no es un número entero, y " + what_es + " lo es");
            if ((category == C::Real || category == C::Number) && !parse_number(literal))
                fail("'" + literal + "' is not a number, and " + what_en + " is one",
                     "«" + literal + "» no es un número, y " + what_es + " lo es");
        }
    }

    void check_non_entity(const Facet& facet, const EntityFacet* applicable_entity) {
        if (const auto* part = std::get_if<PartOfFacet>(&facet)) {
            check_entity(part->entity);
            return;
        }
        if (const auto* property = std::get_if<PropertyFacet>(&facet)) {
            if (property->data_type.empty()) return;
            for (const ifc::Schema* schema : schemas_) {
                const ifc::TypeDef* type = schema->type(property->data_type);
                if (!type) {
                    fail("'" + property->data_type + "' is not a data type of " + schema->name(),
                         "«" + property->data_type + "» no es un tipo de dato de " + schema->name());
                    continue;
                }
                if (property->value) {
                    ifc::TypeRef ref;
                    ref.name = type->name;
                    check_value_against(schema->category(ref), *property->value,
                                        "the data type " + property->data_type,
                                        "el tipo " + property->data_type);
                }
            }
            return;
        }
        const auto* attribute_facet = std::get_if<AttributeFacet>(&facet);
        if (!attribute_facet) return;
        for (const ifc::Schema* schema : schemas_) {
            for (const ifc::EntityDef* def : applicable_classes(*schema, applicable_entity)) {
                std::vector<const ifc::AttributeDef*> matched;
                bool derived_or_inverse = false;
                if (auto names = attribute_facet->name.literals()) {
                    for (const auto& name : *names) {
                        if (def->has_derived(name) || def->inverse(name))
                            derived_or_inverse = true;
                        else if (auto index = def->attribute_index(name))
                            matched.push_back(&def->attributes[*index]);
                    }
                } else {
                    for (const auto& attr : def->attributes)
                        if (attribute_facet->name.matches_text(attr.name)) matched.push_back(&attr);
                }
                if (derived_or_inverse) {
                    fail("derived and inverse attributes of " + def->upper + " cannot be checked",
                         "los atributos derivados e inversos de " + def->upper + " no se pueden comprobar");
                } else if (matched.empty()) {
                    fail("the class " + def->upper + " has no such attribute in " + schema->name(),
                         "la clase " + def->upper + " no tiene ese atributo en " + schema->name());
                }
                if (!attribute_facet->value) continue;
                for (const auto* attr : matched)
                    check_value_against(schema->category(attr->type), *attribute_facet->value,
                                        "the attribute " + attr->name, "el atributo " + attr->name);
            }
        }
    }

    const Specification& spec_;
    Problems& problems_;
    std::vector<const ifc::Schema*> schemas_;
};

}  // namespace

IdsProblem facet_problem(FacetError error, const RestrictionFacet& facet) {
    const std::string& v = facet.value;
    switch (error) {
        case FacetError::NotANumber:
            return {"el límite «" + v + "» no es un número", "the bound '" + v + "' is not a number"};
        case FacetError::NotALength:
            return {"la longitud «" + v + "» no es un número", "length '" + v + "' is not a number"};
        case FacetError::NotAPattern:
            return {pattern_error_es(PatternError::Syntax, v), pattern_error_en(PatternError::Syntax, v)};
        case FacetError::PatternTooLong:
            return {pattern_error_es(PatternError::TooLong, v), pattern_error_en(PatternError::TooLong, v)};
        case FacetError::PatternTooComplex:
            return {pattern_error_es(PatternError::TooComplex, v),
                    pattern_error_en(PatternError::TooComplex, v)};
        case FacetError::UnknownKind:
        case FacetError::None:
            break;
    }
    return {"«" + facet.kind + "» no es una restricción de XML Schema",
            "'" + facet.kind + "' is not an XML Schema restriction"};
}

IdsReadResult read_ids(std::string_view bytes) noexcept {
    IdsReadResult result;
    try {
        Problems problems;
        if (bytes.size() > kMaxDocumentBytes) {
            problems.add("the IDS document is larger than 32 MB", "el documento IDS ocupa más de 32 MB");
            result.problems = std::move(problems.list);
            return result;
        }
        prepare_libxml();
        XmlParserCtxt parser(xmlNewParserCtxt());
        if (!parser) throw std::bad_alloc();
        XmlDoc doc(xmlCtxtReadMemory(parser.get(), bytes.data(), static_cast<int>(bytes.size()),
                                     "document.ids", nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_BIG_LINES));
        if (!doc) {
            const xmlError* error = xmlCtxtGetLastError(parser.get());
            std::string detail = error && error->message ? trim(error->message) : "not XML";
            std::string line = error ? std::to_string(error->line) : "?";
            problems.line = error ? error->line : 0;
            problems.add("not a readable XML document (line " + line + ": " + detail + ")",
                         "no es un documento XML legible (línea " + line + ": " + detail + ")");
            result.problems = std::move(problems.list);
            return result;
        }
        const xmlNode* root = xmlDocGetRootElement(doc.get());
        if (!is(root, "ids")) {
            problems.add(
                "not an IDS document: the root element is not <ids> in the IDS 1.0 namespace",
                "no es un documento IDS: el elemento raíz no es <ids> del espacio de nombres de IDS 1.0");
            result.problems = std::move(problems.list);
            return result;
        }
        for (const auto& error : schema_errors(doc.get())) {
            problems.line = error.line;
            std::string line = std::to_string(error.line);
            problems.add("does not follow the IDS 1.0 schema (line " + line + ": " + error.message + ")",
                         "no sigue el esquema IDS 1.0 (línea " + line + ": " + error.message + ")");
        }
        if (!problems.list.empty()) {
            result.problems = std::move(problems.list);
            return result;
        }
        IdsDocument document;
        const xmlNode* info = child(root, "info");
        auto info_text = [&](const char* name) { return trim(text_of(child(info, name))); };
        document.title = info_text("title");
        document.copyright = info_text("copyright");
        document.version = info_text("version");
        document.description = info_text("description");
        document.author = info_text("author");
        document.date = info_text("date");
        document.purpose = info_text("purpose");
        document.milestone = info_text("milestone");
        std::vector<int> lines;
        for (const xmlNode* spec = child(child(root, "specifications"), "specification"); spec;
             spec = spec->next)
            if (is(spec, "specification")) {
                document.specifications.push_back(read_specification(spec, problems));
                lines.push_back(line_of(spec));
            }
        for (std::size_t i = 0; i < document.specifications.size(); ++i) {
            problems.line = lines[i];
            SchemaCheck(document.specifications[i], problems).run();
        }
        result.problems = std::move(problems.list);
        if (result.problems.empty()) result.document = std::move(document);
    } catch (const std::exception& error) {
        result.document.reset();
        result.problems.push_back({std::string("no se pudo leer el documento IDS: ") + error.what(),
                                   std::string("the IDS document could not be read: ") + error.what()});
    }
    return result;
}

}  // namespace ifc_sidecar::ids
