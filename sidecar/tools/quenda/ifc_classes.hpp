#pragma once
// Which IFC entities carry a GlobalId and a Name (IfcRoot and below) and which are elements
// (IfcElement and below), per schema family, from the checked-in table ifc_classes.inc.
#include <optional>
#include <string_view>

namespace ifc_sidecar::quenda {

enum class SchemaFamily { Ifc2x3, Ifc4, Ifc4x3 };

// "IFC2X3", "IFC4", "IFC4X3_ADD2", ... as written in FILE_SCHEMA; nothing for other schemas.
std::optional<SchemaFamily> schema_family(std::string_view file_schema);

// `type` in upper case, as the reader gives it.
bool is_root(SchemaFamily family, std::string_view type);
bool is_element(SchemaFamily family, std::string_view type);

}  // namespace ifc_sidecar::quenda
