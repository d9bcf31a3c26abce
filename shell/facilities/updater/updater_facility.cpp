/*
 * Connects the updater to the application's facility and command system. Initialization parses the
 * settings and builds the shared updater; each command then goes through one helper, which fetches
 * that updater, runs the matching operation and answers the call. Commands that download also pass
 * an event sink that forwards progress to the caller's responder.
 */
#include "updater_facility.hpp"

#include "shell/context.hpp"
#include "updater_operations.hpp"

namespace shell::facilities {

Result<void> UpdaterFacility::initialize(const FacilityInit& init) {
    auto parsed = parse_updater_settings(init.settings);
    if (!parsed) return parsed.error();
    settings_ = std::move(*parsed);
    // The config receives a copy of the settings, so settings() and the updater each have their
    // own.
    updater::UpdaterConfig config{std::string(init.context.config.product_name), init.context.package.version,
                                  *settings_};
    updater_ = std::make_shared<updater::Updater>(std::move(config), environment_);
    return {};
}

namespace updater_commands {

namespace {

// Runs an operation of updater_operations.hpp once the updater is initialised.
template <typename Operation>
void run(UpdaterFacility& facility, FacilityCall& call, Operation operation) {
    // This local shared_ptr keeps the updater alive until the operation has finished, however long
    // it blocks.
    auto updater = facility.updater();
    if (!updater) return answer(call, make_error("not_ready", "the updater is not initialised"));
    answer(call, operation(*updater));
}

}  // namespace

void check(UpdaterFacility& facility, FacilityCall& call) {
    run(facility, call, [&](updater::Updater& u) { return updater::check_command(u, call.args); });
}

void download(UpdaterFacility& facility, FacilityCall& call) {
    // Capturing the call by reference works because run finishes the operation before it returns,
    // so the sink is not used after the call is gone.
    const updater::EventSink emit = [&call](const nlohmann::json& event) { call.responder->emit(event); };
    run(facility, call, [&](updater::Updater& u) { return updater::download_command(u, call.args, emit); });
}

void install(UpdaterFacility& facility, FacilityCall& call) {
    run(facility, call, [&](updater::Updater& u) { return updater::install_command(u, call.args); });
}

void download_and_install(UpdaterFacility& facility, FacilityCall& call) {
    const updater::EventSink emit = [&call](const nlohmann::json& event) { call.responder->emit(event); };
    run(facility, call,
        [&](updater::Updater& u) { return updater::download_and_install_command(u, call.args, emit); });
}

void close(UpdaterFacility& facility, FacilityCall& call) {
    run(facility, call, [&](updater::Updater& u) { return updater::close_command(u, call.args); });
}

}  // namespace updater_commands

}  // namespace shell::facilities
