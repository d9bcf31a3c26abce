#pragma once
#include "dialog_commands.hpp"
#include "shell/facility.hpp"

namespace shell::facilities {

// Native message, open and save dialogs for pages. The save dialog that downloads use is opened
// by the host natively; page-initiated dialogs are not offered on this platform yet, and no
// application grants them.
class DialogFacility final : public CommandTableFacility {
public:
    DialogFacility() : CommandTableFacility("dialog", dialog_commands::table()) {}
};

}  // namespace shell::facilities
