#pragma once
#include <memory>

#include "process_commands.hpp"
#include "shell/facility.hpp"

namespace shell::facilities {

class ProcessFacility final : public Facility {
public:
    std::string_view name() const override { return "process"; }
    std::span<const CommandSpec> command_table() const override { return process_commands::table(); }
};

inline std::unique_ptr<Facility> make_process() {
    return std::make_unique<ProcessFacility>();
}

// Starts a new instance of this executable, detached from this one.
Result<void> start_new_instance();

}  // namespace shell::facilities
