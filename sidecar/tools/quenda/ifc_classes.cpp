#include "tools/quenda/ifc_classes.hpp"

#include <algorithm>
#include <cctype>
#include <span>
#include <string>

namespace ifc_sidecar::quenda {

namespace {

#include "tools/quenda/ifc_classes.inc"

bool contains(std::span<const std::string_view> sorted, std::string_view type) {
    return std::binary_search(sorted.begin(), sorted.end(), type);
}

}  // namespace

std::optional<SchemaFamily> schema_family(std::string_view file_schema) {
    std::string upper;
    for (char c : file_schema) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.starts_with("IFC2X3")) return SchemaFamily::Ifc2x3;
    // IFC4X1 and IFC4X2 were drafts on the way to IFC4X3 and share its element tree.
    if (upper.starts_with("IFC4X")) return SchemaFamily::Ifc4x3;
    if (upper == "IFC4" || upper.starts_with("IFC4_")) return SchemaFamily::Ifc4;
    return std::nullopt;
}

bool is_root(SchemaFamily family, std::string_view type) {
    switch (family) {
        case SchemaFamily::Ifc2x3:
            return contains(kIFC2X3Roots, type);
        case SchemaFamily::Ifc4:
            return contains(kIFC4Roots, type);
        case SchemaFamily::Ifc4x3:
            return contains(kIFC4X3Roots, type);
    }
    return false;
}

bool is_element(SchemaFamily family, std::string_view type) {
    switch (family) {
        case SchemaFamily::Ifc2x3:
            return contains(kIFC2X3Elements, type);
        case SchemaFamily::Ifc4:
            return contains(kIFC4Elements, type);
        case SchemaFamily::Ifc4x3:
            return contains(kIFC4X3Elements, type);
    }
    return false;
}

}  // namespace ifc_sidecar::quenda
