#pragma once
#include <memory>
#include <optional>

#include "shell/facility.hpp"
#include "updater.hpp"
#include "updater_commands.hpp"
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
    // At exit a download in progress stops, so that the executor's wait for it ends.
    void on_event(AppHandle&, const RunEvent& event) override {
        if (event.kind == RunEventKind::Exit && updater_) updater_->stop();
    }
    // The operations block on the network, so each runs on the executor; its events and its
    // answer reach the page in order through the responder.
    std::span<const CommandSpec> command_table() const override { return updater_commands::table(); }
    const UpdaterSettings& settings() const { return *settings_; }
    // Available once initialised; the operations of updater_operations.hpp run on it.
    std::shared_ptr<updater::Updater> updater() const { return updater_; }

private:
    updater::UpdaterEnvironment environment_;
    std::optional<UpdaterSettings> settings_;
    std::shared_ptr<updater::Updater> updater_;
};

}  // namespace shell::facilities
