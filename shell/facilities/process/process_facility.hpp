#pragma once
#include <memory>

#include "shell/facility.hpp"

namespace shell::facilities {

class ProcessFacility final : public Facility {
public:
    std::string_view name() const override { return "process"; }
    std::vector<std::string_view> commands() const override { return {"exit", "restart"}; }
    void invoke(FacilityCall& call) override;
};

inline std::unique_ptr<Facility> make_process() {
    return std::make_unique<ProcessFacility>();
}

// Starts a new instance of this executable, detached from this one.
Result<void> start_new_instance();

}  // namespace shell::facilities
