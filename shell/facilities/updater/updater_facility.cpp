#include "updater_facility.hpp"

#include <algorithm>
#include <thread>

#include "shell/context.hpp"
#include "updater_commands.hpp"

namespace shell::facilities {

Result<void> UpdaterFacility::initialize(const FacilityInit& init) {
    auto parsed = parse_updater_settings(init.settings);
    if (!parsed) return parsed.error();
    settings_ = std::move(*parsed);
    updater::UpdaterConfig config{std::string(init.context.config.product_name), init.context.package.version,
                                  *settings_};
    updater_ = std::make_shared<updater::Updater>(std::move(config), environment_);
    return {};
}

void UpdaterFacility::invoke(FacilityCall& call) {
    if (!updater_) return answer(call, make_error("not_ready", "the updater is not initialised"));
    const std::string command(call.command);
    auto known = commands();
    if (std::find(known.begin(), known.end(), call.command) == known.end()) return Facility::invoke(call);
    std::thread([updater = updater_, command, args = call.args, responder = call.responder] {
        const auto emit = [&responder](const nlohmann::json& event) { responder->emit(event); };
        CommandResult result = nlohmann::json(nullptr);
        if (command == "check")
            result = updater::check_command(*updater, args);
        else if (command == "download")
            result = updater::download_command(*updater, args, emit);
        else if (command == "install")
            result = updater::install_command(*updater, args);
        else if (command == "download_and_install")
            result = updater::download_and_install_command(*updater, args, emit);
        else
            result = updater::close_command(*updater, args);
        responder->finish(result);
    }).detach();
}

}  // namespace shell::facilities
