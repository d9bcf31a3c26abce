/*
 * Builds a new vector on each call, holding copies of both tools, Quenda first.
 */
#include "tools/registry.hpp"

#include "tools/ostrino/ostrino_tool.hpp"
#include "tools/quenda/quenda_tool.hpp"

namespace ifc_sidecar {

std::vector<Tool> all_tools() {
    return {quenda::kQuendaTool, ostrino::kOstrinoTool};
}

}  // namespace ifc_sidecar
