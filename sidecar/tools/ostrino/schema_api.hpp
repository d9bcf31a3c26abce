#pragma once
// What the editor page offers and checks while the user types, from the engine's own IFC and
// XML Schema machinery:
//   GET  <base>api/ids  what an IDS document may name where the IDS schema lists it: {"versions",
//        "relations": [{"name", "label"}]}, the restriction bases the engine reads ("bases":
//        [{"name", "holds"}]), and the SI unit of each unit kind ("units": {kind:
//        {"symbol", "name"}}), in which a document writes measured values
//   GET  <base>api/schema?version=IFC4  the classes of that IFC version with their predefined
//        types ("root": below IfcRoot), the data types a property may name (with the kind of value they hold
//        and the unit kind of a measure); 400 for a version the engine does not know
//   POST <base>api/pattern  {"pattern", "samples": [text...]} → {"valid", "matches": [bool...]},
//        compiled by the same XML Schema regular expression engine the checker uses
// The standard property sets have routes of their own (property_set_api.hpp).
#include <string>

#include "server/httplib_fwd.hpp"

namespace ifc_sidecar::ostrino {

void mount_schema_api(httplib::Server& server, const std::string& base);

}  // namespace ifc_sidecar::ostrino
