// Native message, open and save dialogs for pages. The save dialog that downloads use is opened
// by the host natively; page-initiated dialogs are not offered on this platform yet, and no
// application grants them.
#include "dialog_commands.hpp"

namespace shell::facilities::dialog_commands {

namespace {

void unavailable(FacilityCall& call) {
    answer(call, make_error(errc::unsupported, "the dialog facility's " + std::string(call.command) +
                                                   " command is not available on this platform"));
}

}  // namespace

void message(CommandTableFacility&, FacilityCall& call) {
    unavailable(call);
}
void open(CommandTableFacility&, FacilityCall& call) {
    unavailable(call);
}
void save(CommandTableFacility&, FacilityCall& call) {
    unavailable(call);
}

}  // namespace shell::facilities::dialog_commands
