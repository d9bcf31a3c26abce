#pragma once
#include <memory>

#include "shell/facility.hpp"

namespace shell::facilities {

class OpenerFacility final : public Facility {
public:
    std::string_view name() const override { return "opener"; }
    std::vector<std::string_view> commands() const override {
        return {"open_url", "open_path", "reveal_item"};
    }
    void invoke(FacilityCall& call) override;
};

inline std::unique_ptr<Facility> make_opener() {
    return std::make_unique<OpenerFacility>();
}

}  // namespace shell::facilities
