#pragma once
#include "server/tool.hpp"

namespace ifc_sidecar::quenda {

// Model review: the entry page and POST <base>revision (the raw .ifc file as body, the summary
// as JSON).
class QuendaTool final : public Tool {
public:
    std::string_view slug() const override { return "quenda"; }
    void mount(httplib::Server& server, const std::string& base) const override;
};

}  // namespace ifc_sidecar::quenda
