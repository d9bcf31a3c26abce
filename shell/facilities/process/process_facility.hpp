#pragma once
#include "process_commands.hpp"
#include "shell/facility.hpp"

namespace shell::facilities {

class ProcessFacility final : public CommandTableFacility {
public:
    ProcessFacility() : CommandTableFacility("process", process_commands::table()) {}
};

// Starts a new instance of this executable, detached from this one.
Result<void> start_new_instance();

}  // namespace shell::facilities
