#pragma once
#include "server/tool.hpp"

namespace ifc_sidecar::ostrino {

// Specification generator: the entry page, POST <base>ids (the form, url-encoded; the IDS
// document as an attachment) and the IDS document model under <base>api/ (see ids_api.hpp).
class OstrinoTool final : public Tool {
public:
    std::string_view slug() const override { return "ostrino"; }
    void mount(httplib::Server& server, const std::string& base) const override;
};

}  // namespace ifc_sidecar::ostrino
