/*
 * Maps a schema name to one of three families and looks an entity type up in that family's sorted
 * tables of roots or elements. Callers first get the family from schema_family(), then pass it to
 * the lookups, which compare names exactly and do not change their case.
 */
#include "tools/quenda/ifc_classes.hpp"

#include <algorithm>
#include <cctype>
#include <span>
#include <string>

namespace ifc_sidecar::quenda {

namespace {

#include "tools/quenda/ifc_classes.inc"

// Binary search gives wrong answers on an unsorted table, so the included lists must stay in byte
// order.
bool contains(std::span<const std::string_view> sorted, std::string_view type) {
    return std::binary_search(sorted.begin(), sorted.end(), type);
}

struct FamilyClasses {
    std::span<const std::string_view> roots;
    std::span<const std::string_view> elements;
};

FamilyClasses classes_of(SchemaFamily family) {
    switch (family) {
        case SchemaFamily::Ifc2x3:
            return {kIFC2X3Roots, kIFC2X3Elements};
        case SchemaFamily::Ifc4:
            return {kIFC4Roots, kIFC4Elements};
        case SchemaFamily::Ifc4x3:
            return {kIFC4X3Roots, kIFC4X3Elements};
    }
    return {};
}

}  // namespace

std::optional<SchemaFamily> schema_family(std::string_view file_schema) {
    std::string upper;
    for (char c : file_schema) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.starts_with("IFC2X3")) return SchemaFamily::Ifc2x3;
    // IFC4X1 and IFC4X2 were drafts on the way to IFC4X3 and share its element tree.
    if (upper.starts_with("IFC4X")) return SchemaFamily::Ifc4x3;
    // IFC4_ADD2 matches by its underscore; a bare IFC4 prefix would also take in names such as
    // IFC40.
    if (upper == "IFC4" || upper.starts_with("IFC4_")) return SchemaFamily::Ifc4;
    return std::nullopt;
}

bool is_root(SchemaFamily family, std::string_view type) {
    return contains(classes_of(family).roots, type);
}

bool is_element(SchemaFamily family, std::string_view type) {
    return contains(classes_of(family).elements, type);
}

}  // namespace ifc_sidecar::quenda
