#pragma once
// The standard property and quantity set definitions compiled by gen_property_sets.py at build
// time, one JSON description per schema.
#include <string_view>
#include <vector>

namespace ifc_sidecar::ifc::generated {

struct PropertySetSource {
    std::string_view schema;  // IFC2X3, IFC4, IFC4X3
    std::string_view json;
};

const std::vector<PropertySetSource>& property_set_sources();

}  // namespace ifc_sidecar::ifc::generated
