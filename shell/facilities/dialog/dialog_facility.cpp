#include "dialog_facility.hpp"

namespace shell::facilities::dialog_commands {

namespace {

void unavailable(FacilityCall& call) {
    answer(call, make_error(errc::unsupported, "the dialog facility's " + std::string(call.command) +
                                                   " command is not available on this platform"));
}

}  // namespace

void message(DialogFacility&, FacilityCall& call) {
    unavailable(call);
}
void open(DialogFacility&, FacilityCall& call) {
    unavailable(call);
}
void save(DialogFacility&, FacilityCall& call) {
    unavailable(call);
}

}  // namespace shell::facilities::dialog_commands
