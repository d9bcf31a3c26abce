#pragma once
// Binary files inside a JSON answer (the BCF archives of the reports).
#include <string>

namespace ifc_sidecar {

std::string base64(const std::string& bytes);

}  // namespace ifc_sidecar
