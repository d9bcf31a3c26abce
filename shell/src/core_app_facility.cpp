#include "core_app_facility.hpp"

#include "shell/app.hpp"

namespace shell::detail {

void CoreAppFacility::invoke(FacilityCall& call) {
    const auto& context = call.app.context();
    if (call.command == "name") return answer(call, nlohmann::json(std::string(context.package.name)));
    if (call.command == "version") return answer(call, nlohmann::json(context.package.version.to_string()));
    if (call.command == "identifier")
        return answer(call, nlohmann::json(std::string(context.config.identifier)));
    Facility::invoke(call);
}

}  // namespace shell::detail
