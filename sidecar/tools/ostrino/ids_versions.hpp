#pragma once
// The IFC versions an IDS 1.0 document may name, as the editor's routes accept them.
#include <string>
#include <string_view>

#include "ifc/schema.hpp"

namespace ifc_sidecar::ostrino {

// The schema of an IDS version (IFC2X3, IFC4, IFC4X3_ADD2; upper case); null for any other.
inline const ifc::Schema* ids_version_schema(std::string_view version) {
    for (std::string_view known : {"IFC2X3", "IFC4", "IFC4X3_ADD2"})
        if (version == known) return ifc::Schema::find(version);
    return nullptr;
}

inline std::string unknown_version_text(const std::string& version) {
    return "La versión de IFC «" + version + "» no es una de las de IDS 1.0 (IFC2X3, IFC4, IFC4X3_ADD2).";
}

}  // namespace ifc_sidecar::ostrino
