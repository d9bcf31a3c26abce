/*
 * Supplies the editor with its choices and tries out patterns: two GET routes describe the IDS
 * vocabulary and the contents of an IFC version, and a POST route runs a pattern over sample
 * texts. Both descriptions are built as JSON on first use and kept in function-local statics,
 * whose initialisation C++ makes thread-safe, so later requests only serialise them. The pattern
 * route keeps nothing and compiles its pattern on each request.
 */
#include "tools/ostrino/schema_api.hpp"

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "ids/restriction.hpp"
#include "ids/value_kind.hpp"
#include "ifc/schema.hpp"
#include "ifc/units.hpp"
#include "tools/ostrino/ids_versions.hpp"

namespace ifc_sidecar::ostrino {

namespace {

using nlohmann::json;

// A pattern and its samples come from a text field; anything larger is not typing.
constexpr std::size_t kMaxPatternBody = 64u * 1024u;

// Number is folded into "real" and Logical into "boolean", so the page sees four kinds. Null marks
// a category with no simple value, and describe leaves such types out.
const char* value_kind(ifc::ValueCategory category) {
    using C = ifc::ValueCategory;
    switch (category) {
        case C::Real:
        case C::Number:
            return "real";
        case C::Integer:
            return "integer";
        case C::String:
            return "string";
        case C::Boolean:
        case C::Logical:
            return "boolean";
        default:
            return nullptr;
    }
}

// Gives an empty array, not null, when the class has no PredefinedType attribute or its type is
// not an enumeration, so "predefinedTypes" can be iterated without a check.
json predefined_types(const ifc::Schema& schema, const ifc::EntityDef& entity) {
    json values = json::array();
    auto index = entity.attribute_index("PredefinedType");
    if (!index) return values;
    const auto& ref = entity.attributes[*index].type;
    if (schema.category(ref) != ifc::ValueCategory::Enumeration) return values;
    if (const auto* type = schema.type(ifc::to_upper(ref.name)))
        for (const auto& value : type->values) values.push_back(ifc::to_upper(value));
    return values;
}

// Built once per version: the schemas never change while the engine runs.
json describe(const ifc::Schema& schema, const std::string& version) {
    json classes = json::array();
    for (const auto& entity : schema.entities()) {
        // An entity facet may name any class; the ones below IfcRoot (things, their types and
        // their relations) are the ones worth offering.
        classes.push_back({{"name", entity->upper},
                           {"label", entity->name},
                           {"abstract", entity->abstract},
                           {"root", entity->is_a("IFCROOT")},
                           {"predefinedTypes", predefined_types(schema, *entity)}});
    }
    json data_types = json::array();
    for (const auto& type : schema.types()) {
        if (type->kind != ifc::TypeDef::Kind::Defined) continue;
        // The category lookup takes a reference such as an attribute carries, so a bare one is
        // made from the type's name to ask about the type itself.
        ifc::TypeRef ref;
        ref.name = type->name;
        const char* kind = value_kind(schema.category(ref));
        if (!kind) continue;  // lists and choices cannot be a property's single value
        // An empty unit kind becomes null; any other is the sort of key under which
        // vocabulary_route files its "units".
        auto unit = ifc::unit_kind_of_measure(type->upper);
        data_types.push_back({{"name", type->upper},
                              {"label", type->name},
                              {"value", kind},
                              {"unit", unit.empty() ? json(nullptr) : json(std::string(unit))}});
    }
    // Sorting makes the order independent of how the schema stores its entries. The const
    // operator[] needs the key to exist, so every object put in these arrays must have a "name".
    auto by_name = [](const json& a, const json& b) { return a["name"] < b["name"]; };
    std::sort(classes.begin(), classes.end(), by_name);
    std::sort(data_types.begin(), data_types.end(), by_name);
    return {{"version", version},
            {"schema", schema.name()},
            {"classes", std::move(classes)},
            {"dataTypes", std::move(data_types)}};
}

void answer(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace),
                    "application/json; charset=utf-8");
}

void schema_route(const httplib::Request& req, httplib::Response& res) {
    const std::string version = ifc::to_upper(req.get_param_value("version"));
    // Refusing here, before the static below is reached, means an unknown version does not set off
    // the building of the descriptions.
    if (!ids_version_schema(version)) {
        std::fprintf(stderr, "ostrino: no schema for IFC version '%s'\n", version.c_str());
        return answer(res, 400, {{"error", unknown_version_text(version)}});
    }
    res.set_header("Cache-Control", "max-age=3600");
    // The first accepted request builds the descriptions of all versions, not just its own, and
    // requests arriving meanwhile wait for it. The dereference relies on each name in
    // ifc_versions() having a schema, so a version added to that list needs one too.
    static const std::vector<json> kDescriptions = [] {
        std::vector<json> all;
        for (auto known : ids::ifc_versions())
            all.push_back(describe(*ids_version_schema(known), std::string(known)));
        return all;
    }();
    // The match is on the IDS version that describe stored, not on the schema's own name, which is
    // sent beside it as "schema".
    for (const auto& description : kDescriptions)
        if (description["version"] == version) return answer(res, 200, description);
}

// How the page names each relation a part-of facet may give; the list itself is the IDS schema's.
std::string relation_label(std::string_view relation) {
    if (relation == "IFCRELAGGREGATES") return "Agregación (IfcRelAggregates)";
    if (relation == "IFCRELASSIGNSTOGROUP") return "Grupo (IfcRelAssignsToGroup)";
    if (relation == "IFCRELCONTAINEDINSPATIALSTRUCTURE") return "Contenido en estructura espacial";
    if (relation == "IFCRELNESTS") return "Anidamiento (IfcRelNests)";
    // The two relations form one value separated by a space, so they are compared as a single
    // string and share one label.
    if (relation == "IFCRELVOIDSELEMENT IFCRELFILLSELEMENT")
        return "Hueco y relleno (IfcRelVoidsElement/IfcRelFillsElement)";
    // A relation with no wording of its own is shown under its raw name, so an addition to the
    // list still gets a label.
    return std::string(relation);
}

void vocabulary_route(const httplib::Request&, httplib::Response& res) {
    static const json kVocabulary = [] {
        json versions = json::array();
        for (auto version : ids::ifc_versions()) versions.push_back(version);
        json relations = json::array();
        for (auto relation : ids::partof_relations())
            relations.push_back({{"name", relation}, {"label", relation_label(relation)}});
        // The bases a restriction is offered in, each with the kind of value it holds; the
        // engine reads every one of them (value_kind.hpp).
        json bases = json::array();
        // A base for which no value kind is found is dropped from the offer instead of being
        // listed without "holds".
        for (const char* base : {"xs:string", "xs:double", "xs:decimal", "xs:integer", "xs:boolean",
                                 "xs:date", "xs:dateTime", "xs:time", "xs:duration", "xs:anyURI"})
            if (auto kind = ids::value_kind_of_base(base))
                bases.push_back({{"name", base}, {"holds", ids::kind_name_es(*kind)}});
        json units = json::object();
        for (const auto& unit : ifc::si_units())
            units[std::string(unit.kind)] = {{"symbol", unit.symbol}, {"name", unit.name_es}};
        return json{{"versions", std::move(versions)},
                    {"relations", std::move(relations)},
                    {"bases", std::move(bases)},
                    {"units", std::move(units)}};
    }();
    res.set_header("Cache-Control", "max-age=3600");
    answer(res, 200, kVocabulary);
}

void pattern_route(const httplib::Request& req, httplib::Response& res) {
    // The limit covers the whole JSON body and is checked before parsing, so an oversized one
    // costs no parse. Exactly 65536 bytes still passes.
    if (req.body.size() > kMaxPatternBody)
        return answer(res, 413, {{"error", "El patrón y sus textos de prueba ocupan más de 64 KB."}});
    // With exceptions turned off, malformed JSON yields a discarded value, which is not an object
    // and so gets the same 400 as a wrong shape. The tests below run in order: "pattern" is
    // indexed only once it is known to exist.
    json body = json::parse(req.body, nullptr, false);
    if (!body.is_object() || !body.contains("pattern") || !body["pattern"].is_string())
        return answer(res, 400, {{"error", "Envíe {\"pattern\": texto, \"samples\": [textos]}."}});
    ids::PatternError why = ids::PatternError::None;
    auto pattern = ids::Pattern::compile(body["pattern"].get<std::string>(), &why);
    json matches = json::array();
    // There is one result per sample, in order: a sample that is not text counts as false instead
    // of being skipped, so positions stay aligned. With the pattern "A", the samples ["A", 3] give
    // [true, false]. A pattern that does not compile, or samples that are not an array, leave the
    // list empty.
    if (pattern && body.contains("samples") && body["samples"].is_array())
        for (const auto& sample : body["samples"])
            matches.push_back(sample.is_string() && pattern->matches(sample.get<std::string>()));
    // A pattern that does not compile is still a successful query: the status is 200, with "valid"
    // false and the reason in "error".
    json out = {{"valid", pattern.has_value()}, {"matches", std::move(matches)}};
    if (!pattern && why == ids::PatternError::Syntax)
        out["error"] = "«" + body["pattern"].get<std::string>() + "» no es un patrón válido de XML Schema.";
    else if (!pattern) {
        std::string text = ids::pattern_error_es(why, body["pattern"].get<std::string>());
        // Replaces a single byte, which works only while the wording begins with an ASCII letter;
        // a change to that text must keep this in mind.
        text[0] = 'E';  // "el patrón ..." opens the sentence
        out["error"] = text + ".";
    }
    answer(res, 200, out);
}

}  // namespace

void mount_schema_api(httplib::Server& server, const std::string& base) {
    server.Get(base + "api/ids", vocabulary_route);
    server.Get(base + "api/schema", schema_route);
    server.Post(base + "api/pattern", pattern_route);
}

}  // namespace ifc_sidecar::ostrino
