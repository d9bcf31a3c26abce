#include "process_facility.hpp"

#include "shell/app.hpp"

namespace shell::facilities::process_commands {

void exit(ProcessFacility&, FacilityCall& call) {
    const int code = call.args.value("code", 0);
    answer(call, nlohmann::json(nullptr));
    call.app.exit(code);
}

void restart(ProcessFacility&, FacilityCall& call) {
    if (auto started = start_new_instance(); !started) return answer(call, started.error());
    answer(call, nlohmann::json(nullptr));
    call.app.exit(0);
}

}  // namespace shell::facilities::process_commands
