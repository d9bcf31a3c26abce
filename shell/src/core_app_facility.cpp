// The shell's own built-in facility: what a page may learn about the application.
#include "core_app_commands.hpp"

#include "shell/app.hpp"

namespace shell::detail::core_app_commands {

void name(CommandTableFacility&, FacilityCall& call) {
    answer(call, nlohmann::json(std::string(call.app.context().package.name)));
}

void version(CommandTableFacility&, FacilityCall& call) {
    answer(call, nlohmann::json(call.app.context().package.version.to_string()));
}

void identifier(CommandTableFacility&, FacilityCall& call) {
    answer(call, nlohmann::json(std::string(call.app.context().config.identifier)));
}

}  // namespace shell::detail::core_app_commands
