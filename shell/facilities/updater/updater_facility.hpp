#pragma once
#include <memory>
#include <optional>

#include "shell/facility.hpp"
#include "updater.hpp"
#include "updater_settings.hpp"

namespace shell::facilities {

class UpdaterFacility final : public Facility {
public:
    explicit UpdaterFacility(
        updater::UpdaterEnvironment environment = updater::UpdaterEnvironment::from_process())
        : environment_(std::move(environment)) {}

    std::string_view name() const override { return "updater"; }
    // Reads the settings section, the product name and the version from the context.
    Result<void> initialize(const FacilityInit& init) override;
    std::vector<std::string_view> commands() const override {
        return {"check", "download", "install", "download_and_install", "close"};
    }
    // The operations block on the network, so each runs on a thread of its own; its events and
    // its answer reach the page in order through the responder.
    void invoke(FacilityCall& call) override;
    const UpdaterSettings& settings() const { return *settings_; }
    // Available once initialised; the commands of updater_commands.hpp run on it.
    updater::Updater& updater() { return *updater_; }

private:
    updater::UpdaterEnvironment environment_;
    std::optional<UpdaterSettings> settings_;
    std::shared_ptr<updater::Updater> updater_;  // shared with calls still running at exit
};

inline std::unique_ptr<Facility> make_updater() {
    return std::make_unique<UpdaterFacility>();
}

}  // namespace shell::facilities
