#pragma once
// A BCF 2.1 archive of topics, each with one viewpoint that selects its elements (unless it is
// about none): what the engine's reports hand to other tools as issues.
#include <string>
#include <vector>

namespace ifc_sidecar::reports {

struct BcfTopic {
    std::string title;
    std::string description;
    std::string type = "Error";         // TopicType
    std::string status = "Open";        // TopicStatus
    bool viewpoint = true;              // a topic about no element has none
    std::vector<std::string> selected;  // IFC GlobalIds, each once in the viewpoint
};

// The archive's bytes; throws std::runtime_error when libzip cannot build it.
std::string bcf_archive(const std::vector<BcfTopic>& topics);

}  // namespace ifc_sidecar::reports
