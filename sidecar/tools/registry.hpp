#pragma once
#include <vector>

#include "server/tool.hpp"

namespace ifc_sidecar {

// Every offline tool the engine serves.
std::vector<Tool> all_tools();

}  // namespace ifc_sidecar
