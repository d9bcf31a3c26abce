// Prints, as JSON, what the engine's IFC layer reads for every object of an IFC file that has a
// GlobalId: its property and quantity sets as they apply (the type's, with the occurrence's
// properties in their place), each value with its literal, its SI number and its IFC type; its
// classifications; its type's name. The viewer's page tests hold the panel against it.
// Usage: element-sets <file.ifc>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "ifc/model.hpp"
#include "ifc/relations.hpp"

namespace {

using ifc_sidecar::ifc::DataValue;

nlohmann::json value_json(const DataValue& value) {
    nlohmann::json out{{"type", value.type}, {"text", value.text}};
    switch (value.kind) {
        case DataValue::Kind::Number:
            out["kind"] = "number";
            out["number"] = value.number;
            break;
        case DataValue::Kind::Boolean:
            out["kind"] = "boolean";
            break;
        case DataValue::Kind::Unknown:
            out["kind"] = "unknown";
            break;
        case DataValue::Kind::Object:
            out["kind"] = "object";
            break;
        case DataValue::Kind::Text:
            out["kind"] = "text";
            break;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: element-sets <file.ifc>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    try {
        const auto model = ifc_sidecar::ifc::Model::read(text.str());
        const ifc_sidecar::ifc::Relations relations(model);
        nlohmann::json out = nlohmann::json::object();
        for (const auto& instance : model.instances()) {
            if (!instance.def || !instance.def->is_a("IFCOBJECT")) continue;
            const std::string guid = model.text(instance, "GlobalId");
            if (guid.empty()) continue;
            nlohmann::json sets = nlohmann::json::array();
            for (const auto& set : relations.property_sets(instance)) {
                nlohmann::json properties = nlohmann::json::array();
                for (const auto& property : set.properties) {
                    nlohmann::json values = nlohmann::json::array();
                    for (const auto& value : property.values) values.push_back(value_json(value));
                    properties.push_back(
                        {{"name", property.name}, {"supported", property.supported}, {"values", values}});
                }
                sets.push_back({{"name", set.name}, {"properties", properties}});
            }
            nlohmann::json classifications = nlohmann::json::array();
            for (const auto& c : relations.classifications(instance))
                classifications.push_back({{"system", c.system}, {"values", c.values}});
            const auto* type = relations.type_of(instance);
            out[guid] = {{"class", std::string(instance.type)},
                         {"sets", sets},
                         {"classifications", classifications},
                         {"type", type ? model.text(*type, "Name") : ""}};
        }
        std::cout << out.dump() << "\n";
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}
