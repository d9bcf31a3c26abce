#include "tools/registry.hpp"

#include "tools/ostrino/ostrino_tool.hpp"
#include "tools/quenda/quenda_tool.hpp"

namespace ifc_sidecar {

std::vector<std::unique_ptr<Tool>> all_tools() {
    std::vector<std::unique_ptr<Tool>> tools;
    tools.push_back(std::make_unique<quenda::QuendaTool>());
    tools.push_back(std::make_unique<ostrino::OstrinoTool>());
    return tools;
}

}  // namespace ifc_sidecar
