#include "core_app_facility.hpp"

#include "shell/app.hpp"

namespace shell::detail::core_app_commands {

void name(CoreAppFacility&, FacilityCall& call) {
    answer(call, nlohmann::json(std::string(call.app.context().package.name)));
}

void version(CoreAppFacility&, FacilityCall& call) {
    answer(call, nlohmann::json(call.app.context().package.version.to_string()));
}

void identifier(CoreAppFacility&, FacilityCall& call) {
    answer(call, nlohmann::json(std::string(call.app.context().config.identifier)));
}

}  // namespace shell::detail::core_app_commands
