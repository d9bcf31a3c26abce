#pragma once
#include <memory>

#include "shell/facility.hpp"

namespace shell::facilities {

// Native message, open and save dialogs for pages. The save dialog that downloads use is opened
// by the host natively; page-initiated dialogs are not offered on this platform yet, and no
// application grants them.
class DialogFacility final : public Facility {
public:
    std::string_view name() const override { return "dialog"; }
    std::vector<std::string_view> commands() const override { return {"message", "open", "save"}; }
    void invoke(FacilityCall& call) override {
        answer(call, make_error("unsupported", "the dialog facility's " + std::string(call.command) +
                                                   " command is not available on this platform"));
    }
};

inline std::unique_ptr<Facility> make_dialog() {
    return std::make_unique<DialogFacility>();
}

}  // namespace shell::facilities
