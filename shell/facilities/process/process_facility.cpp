#include "process_facility.hpp"

#include "shell/app.hpp"

namespace shell::facilities {

void ProcessFacility::invoke(FacilityCall& call) {
    if (call.command == "exit") {
        int code = 0;
        if (auto it = call.args.find("code"); it != call.args.end()) {
            if (!it->is_number_integer())
                return answer(call, make_error("bad_arguments", "'code' must be an integer"));
            code = it->get<int>();
        }
        answer(call, nlohmann::json(nullptr));
        call.app.exit(code);
        return;
    }
    if (call.command == "restart") {
        if (auto started = start_new_instance(); !started) return answer(call, started.error());
        answer(call, nlohmann::json(nullptr));
        call.app.exit(0);
        return;
    }
    Facility::invoke(call);
}

}  // namespace shell::facilities
