#pragma once
#include <memory>
#include <optional>

#include "shell/facility.hpp"
#include "updater_settings.hpp"

namespace shell::facilities {

class UpdaterFacility final : public Facility {
public:
    std::string_view name() const override { return "updater"; }
    Result<void> initialize(const FacilityInit& init) override;
    const UpdaterSettings& settings() const { return *settings_; }

private:
    std::optional<UpdaterSettings> settings_;
};

inline std::unique_ptr<Facility> make_updater() { return std::make_unique<UpdaterFacility>(); }

}  // namespace shell::facilities
