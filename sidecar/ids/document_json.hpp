#pragma once
// The JSON form of an IDS document, both ways: what the editor page loads, edits and sends back.
//
// {"info": {"title", "copyright", "version", "description", "author", "date", "purpose",
//           "milestone"},                                   every one a string, "" when absent
//  "specifications": [{
//     "name", "description", "identifier", "instructions":  strings
//     "ifcVersions": ["IFC2X3" | "IFC4" | "IFC4X3_ADD2", ...],
//     "minOccurs": 0.., "maxOccurs": 0.. | "unbounded",
//     "applicability": [facet...], "requirements": [facet...],
//     "requirementsDescription": string}]}
//
// facet: {"facet": kind, ...} with, by kind ("value" is a value or null when absent):
//   "entity":         "name", "predefinedType" (value or null), "instructions"
//   "attribute":      "name", "value", "cardinality", "instructions"
//   "property":       "propertySet", "baseName", "value", "dataType", "cardinality", "uri",
//                     "instructions"
//   "classification": "value", "system", "cardinality", "uri", "instructions"
//   "material":       "value", "cardinality", "uri", "instructions"
//   "partOf":         "entity": {"name", "predefinedType"}, "relation", "cardinality",
//                     "instructions"
// cardinality: "required" | "optional" | "prohibited" (partOf: no "optional"); in an
// applicability every facet is "required" and has no uri or instructions.
//
// value: {"simpleValue": string}
//      | {"restriction": {"base": "xs:string", "facets": [{"kind": "enumeration" | "pattern" |
//        "minInclusive" | "maxInclusive" | "minExclusive" | "maxExclusive" | "length" |
//        "minLength" | "maxLength" | "totalDigits" | "fractionDigits" | "whiteSpace",
//        "value": string}, ...]}}                          facets in document order
//
// to_json writes every key; from_json takes a missing optional key as empty or absent.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ids/document.hpp"

namespace ifc_sidecar::ids {

nlohmann::json to_json(const IdsDocument& document);

struct FormProblem {
    std::string path;  // where in the JSON form: "specifications[0].requirements[1].cardinality"
    std::string en;
    std::string es;
};

struct FormReadResult {
    std::optional<IdsDocument> document;  // set when there were no problems
    std::vector<FormProblem> problems;
};

// At most kMaxFormProblems problems, and then one that says the form was read no further.
inline constexpr std::size_t kMaxFormProblems = 1000;
FormReadResult from_json(const nlohmann::json& form);

}  // namespace ifc_sidecar::ids
