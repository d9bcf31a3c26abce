#pragma once
#include <memory>
#include <vector>

#include "server/tool.hpp"

namespace ifc_sidecar {

// Every offline tool the engine serves.
std::vector<std::unique_ptr<Tool>> all_tools();

}  // namespace ifc_sidecar
