#pragma once
// The shell's own built-in facility: what a page may learn about the application.
#include "shell/facility.hpp"

namespace shell::detail {

class CoreAppFacility final : public Facility {
public:
    std::string_view name() const override { return "core:app"; }
    std::vector<std::string_view> commands() const override { return {"name", "version", "identifier"}; }
    void invoke(FacilityCall& call) override;
};

}  // namespace shell::detail
