#pragma once
// The standard property and quantity sets, as the editor page offers them:
//   GET <base>api/property-sets?version=IFC4&class=IFCWALL  the sets that apply to the class
//       (its own, its superclasses', its type object's) as {"version", "class", "propertySets":
//       [{"name", "kind": "property" | "quantity"}]}; without a class, every set of the version
//   GET <base>api/property-set?version=IFC4&name=Pset_WallCommon  one set: {"name", "kind",
//       "applicableClasses", "properties": [{"name", "valueKind", "dataType", "enumeration",
//       "definition"}]}; data types and classes in upper case, as an IDS document writes them
// 400 for a version that is none of IDS's or a class the version does not have (class names are
// written in upper case), 404 for a set that is no standard set of the version.
#include <string>

#include "server/httplib_fwd.hpp"

namespace ifc_sidecar::ostrino {

void mount_property_set_api(httplib::Server& server, const std::string& base);

}  // namespace ifc_sidecar::ostrino
