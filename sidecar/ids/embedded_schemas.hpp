#pragma once
// The XML schemas compiled into the engine (see sidecar/ids/schema/README.md): "ids.xsd",
// "XMLSchema.xsd", "xml.xsd". Each view ends just before a terminating NUL byte.
#include <string_view>

namespace ifc_sidecar::ids::embedded {

std::string_view embedded_file(std::string_view name);

}  // namespace ifc_sidecar::ids::embedded
