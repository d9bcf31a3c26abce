#pragma once
// Builds an IDS 1.0 document (information delivery specification) with one specification: the
// entities it applies to and one property they must carry.
#include <stdexcept>
#include <string>
#include <string_view>

namespace ifc_sidecar::ostrino {

struct IdsForm {
    std::string title;
    std::string description;   // optional
    std::string ifc_version;   // IFC2X3, IFC4 or IFC4X3_ADD2
    std::string entity;        // an IFC class, any case: "IfcWall"
    std::string property_set;  // "Pset_WallCommon"
    std::string property;      // "IsExternal"
    std::string value;         // optional: any value is accepted when empty
    std::string data_type;     // optional IFC defined type, any case: "IfcBoolean"
};

// A form that cannot become a valid document. The message is Spanish, for the user.
class IdsFormError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Throws IdsFormError for a missing required field, a malformed name or text that XML cannot
// carry (invalid UTF-8, control characters).
std::string build_ids(const IdsForm& form);

// Escapes text for XML content and attribute values.
std::string xml_escape(std::string_view text);

}  // namespace ifc_sidecar::ostrino
