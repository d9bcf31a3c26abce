/*
 * Ends or restarts the application on request. Both commands answer the caller before asking the
 * app to exit, and a restart that cannot start its successor answers with the error and leaves
 * this instance running.
 */
#include "process_commands.hpp"

#include "new_instance.hpp"
#include "shell/app.hpp"

namespace shell::facilities::process_commands {

void exit(CommandTableFacility&, FacilityCall& call) {
    const int code = call.args.value("code", 0);
    answer(call, nlohmann::json(nullptr));
    call.app.exit(code);
}

void restart(CommandTableFacility&, FacilityCall& call) {
    if (auto started = start_new_instance(); !started) return answer(call, started.error());
    answer(call, nlohmann::json(nullptr));
    call.app.exit(0);
}

}  // namespace shell::facilities::process_commands
