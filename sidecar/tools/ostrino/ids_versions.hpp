#pragma once
// The IFC versions an IDS 1.0 document may name, as the editor's routes accept them.
#include <string>
#include <string_view>

#include "ids/vocabulary.hpp"
#include "ifc/schema.hpp"

namespace ifc_sidecar::ostrino {

// The schema of an IDS version (upper case, as the IDS schema lists them); null for any other.
inline const ifc::Schema* ids_version_schema(std::string_view version) {
    return ids::is_ifc_version(version) ? ifc::Schema::find(version) : nullptr;
}

inline std::string unknown_version_text(const std::string& version) {
    std::string known;
    for (auto name : ids::ifc_versions()) known += (known.empty() ? "" : ", ") + std::string(name);
    return "La versión de IFC «" + version + "» no es una de las de IDS 1.0 (" + known + ").";
}

}  // namespace ifc_sidecar::ostrino
