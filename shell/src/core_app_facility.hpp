#pragma once
// The shell's own built-in facility: what a page may learn about the application.
#include "core_app_commands.hpp"
#include "shell/facility.hpp"

namespace shell::detail {

class CoreAppFacility final : public Facility {
public:
    std::string_view name() const override { return "core:app"; }
    std::span<const CommandSpec> command_table() const override { return core_app_commands::table(); }
};

}  // namespace shell::detail
