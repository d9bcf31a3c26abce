/*
 * Answers two read-only queries over the standard property set tables, one listing sets and one
 * detailing a single set. Both routes start in table_for, which either yields the version's table
 * or has already written the 400 answer, so on null a handler must return without touching the
 * response. Refusals carry just an "error" text, while successful answers may be cached by the
 * client for an hour. The handlers keep no state between requests.
 */
#include "tools/ostrino/property_set_api.hpp"

#include <httplib.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "ifc/property_sets.hpp"
#include "tools/ostrino/ids_versions.hpp"

namespace ifc_sidecar::ostrino {

namespace {

using nlohmann::json;

const char* kind_name(const ifc::StandardPropertySet& set) {
    return set.quantities ? "quantity" : "property";
}

const char* value_kind_name(ifc::StandardValueKind kind) {
    using K = ifc::StandardValueKind;
    // Single breaks out to the return below, which also gives a name to a value outside the listed
    // cases.
    switch (kind) {
        case K::Enumerated:
            return "enumerated";
        case K::Bounded:
            return "bounded";
        case K::List:
            return "list";
        case K::Table:
            return "table";
        case K::Reference:
            return "reference";
        case K::Complex:
            return "complex";
        case K::Quantity:
            return "quantity";
        case K::Single:
            break;
    }
    return "single";
}

void answer(httplib::Response& res, int status, const json& body) {
    res.status = status;
    // The replace handler writes U+FFFD for invalid UTF-8, where dump would otherwise throw; this
    // matters because query parameters are echoed in the messages.
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace),
                    "application/json; charset=utf-8");
}

// The table of the version asked for, or an answer that refuses it.
const ifc::PropertySetTable* table_for(const httplib::Request& req, httplib::Response& res,
                                       std::string& version) {
    // The upper-cased version goes back through the out parameter, so "ifc4" is both looked up and
    // echoed as "IFC4".
    version = ifc::to_upper(req.get_param_value("version"));
    const ifc::Schema* schema = ids_version_schema(version);
    // The version must pass two gates, being one that IDS names and having a table of sets;
    // failing either gives the same answer.
    const ifc::PropertySetTable* table = schema ? ifc::PropertySetTable::find(version) : nullptr;
    if (!table) {
        std::fprintf(stderr, "ostrino: no property sets for IFC version '%s'\n", version.c_str());
        answer(res, 400, {{"error", unknown_version_text(version)}});
    }
    return table;
}

void sets_route(const httplib::Request& req, httplib::Response& res) {
    std::string version;
    const ifc::PropertySetTable* table = table_for(req, res, version);
    if (!table) return;
    json sets = json::array();
    const std::string class_name = req.get_param_value("class");
    // An absent class and an empty one are treated alike: the list is unfiltered and "class" is
    // answered as null.
    if (class_name.empty()) {
        for (const auto& set : table->sets()) sets.push_back({{"name", set.name}, {"kind", kind_name(set)}});
    } else {
        // An IDS document names classes in upper case; the page follows the same rule.
        const ifc::EntityDef* entity = table->schema().entity(class_name);
        // The class is looked up as sent, without the upper-casing that table_for applies to the
        // version.
        if (!entity)
            return answer(res, 400,
                          {{"error", "«" + class_name + "» no es una clase de " + version +
                                         " (las clases se escriben en mayúsculas)."}});
        for (const auto* set : table->applicable_to(*entity))
            sets.push_back({{"name", set->name}, {"kind", kind_name(*set)}});
    }
    // Set only once the refusals are past, so an error answer is not marked cacheable.
    res.set_header("Cache-Control", "max-age=3600");
    answer(res, 200,
           {{"version", version},
            {"class", class_name.empty() ? json(nullptr) : json(class_name)},
            {"propertySets", std::move(sets)}});
}

void set_route(const httplib::Request& req, httplib::Response& res) {
    std::string version;
    const ifc::PropertySetTable* table = table_for(req, res, version);
    if (!table) return;
    const std::string name = req.get_param_value("name");
    const ifc::StandardPropertySet* set = table->set(name);
    if (!set)
        return answer(
            res, 404,
            {{"error", "«" + name + "» no es un conjunto de propiedades estándar de " + version + "."}});
    // Upper-casing puts these names in the form that sets_route expects in its "class" parameter.
    json classes = json::array();
    for (const auto& c : set->applicable_classes) classes.push_back(ifc::to_upper(c));
    json properties = json::array();
    // An empty data type is sent as null, and "enumeration" is present whatever the value kind, so
    // each entry has the same five keys.
    for (const auto& p : set->properties)
        properties.push_back({{"name", p.name},
                              {"valueKind", value_kind_name(p.kind)},
                              {"dataType", p.data_type.empty() ? json(nullptr) : json(p.data_type)},
                              {"enumeration", p.enumeration},
                              {"definition", p.definition}});
    res.set_header("Cache-Control", "max-age=3600");
    answer(res, 200,
           {{"version", version},
            {"name", set->name},
            {"kind", kind_name(*set)},
            {"applicableClasses", std::move(classes)},
            {"properties", std::move(properties)}});
}

}  // namespace

void mount_property_set_api(httplib::Server& server, const std::string& base) {
    // The library matches a pattern against the whole path, so "property-set" does not also catch
    // "property-sets".
    server.Get(base + "api/property-sets", sets_route);
    server.Get(base + "api/property-set", set_route);
}

}  // namespace ifc_sidecar::ostrino
