/*
 * Holds the comparison's wording in constant tables and looks it up by enumerator or by field
 * name. The tables last as long as the program, so references and views into them stay valid.
 */
#include "diff/wording.hpp"

#include <utility>

namespace ifc_sidecar::diff {

// The enumerator's number is the row index and is not checked: rows must follow the order of
// ChangeKind, and a new kind needs its row in the same place.
const Words& words(ChangeKind kind) {
    static constexpr Words kinds[] = {
        {"class", "Clase o tipo predefinido", "class or predefined type"},
        {"attributes", "Atributos", "attributes"},
        {"type", "Tipo", "type object"},
        {"container", "Ubicación en la estructura", "spatial container or parent"},
        {"properties", "Propiedades y cantidades", "properties and quantities"},
        {"materials", "Materiales", "materials"},
        {"classifications", "Clasificaciones", "classifications"},
        {"placement", "Posición", "placement"},
        {"shape", "Forma", "shape"},
    };
    return kinds[static_cast<int>(kind)];
}

// Rows must follow the order of UnpairedReason, for the same unchecked lookup.
const Words& words(UnpairedReason reason) {
    static constexpr Words reasons[] = {
        {"missing-global-id", "sin GlobalId", "no GlobalId"},
        {"malformed-global-id", "GlobalId mal formado", "malformed GlobalId"},
        {"duplicated-global-id", "GlobalId repetido en la versión", "GlobalId given to several elements"},
    };
    return reasons[static_cast<int>(reason)];
}

namespace {

constexpr std::pair<std::string_view, std::string_view> kFields[] = {
    {"Class", "Clase"},
    {"Type", "Tipo"},
    {"ContainedInStructure", "Contenido en"},
    {"Decomposes", "Forma parte de"},
    {"Materials", "Materiales"},
    {"Classifications", "Clasificaciones"},
    {"Location", "Origen"},
    {"Axes", "Orientación"},
    {"Representation", "Geometría"},
};

}  // namespace

std::span<const std::pair<std::string_view, std::string_view>> named_fields() {
    return kFields;
}

// The match is exact and case-sensitive. For an unlisted name the result views the caller's own
// text, which must outlive it.
std::string_view field_es(std::string_view field) {
    for (const auto& [name, es] : kFields)
        if (name == field) return es;
    return field;
}

}  // namespace ifc_sidecar::diff
