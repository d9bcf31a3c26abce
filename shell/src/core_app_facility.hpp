#pragma once
// The shell's own built-in facility: what a page may learn about the application.
#include "core_app_commands.hpp"
#include "shell/facility.hpp"

namespace shell::detail {

class CoreAppFacility final : public CommandTableFacility {
public:
    CoreAppFacility() : CommandTableFacility("core:app", core_app_commands::table()) {}
};

}  // namespace shell::detail
