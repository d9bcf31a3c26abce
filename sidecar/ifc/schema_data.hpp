#pragma once
// The EXPRESS schemas compiled by gen_schema.py at build time, one JSON description each.
#include <string_view>
#include <vector>

namespace ifc_sidecar::ifc::generated {

struct SchemaSource {
    std::string_view name;  // IFC2X3, IFC4, IFC4X3
    std::string_view json;
};

const std::vector<SchemaSource>& schema_sources();

}  // namespace ifc_sidecar::ifc::generated
