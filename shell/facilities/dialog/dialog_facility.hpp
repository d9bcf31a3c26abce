#pragma once
#include <memory>

#include "dialog_commands.hpp"
#include "shell/facility.hpp"

namespace shell::facilities {

// Native message, open and save dialogs for pages. The save dialog that downloads use is opened
// by the host natively; page-initiated dialogs are not offered on this platform yet, and no
// application grants them.
class DialogFacility final : public Facility {
public:
    std::string_view name() const override { return "dialog"; }
    std::span<const CommandSpec> command_table() const override { return dialog_commands::table(); }
};

inline std::unique_ptr<Facility> make_dialog() {
    return std::make_unique<DialogFacility>();
}

}  // namespace shell::facilities
