/*
 * Binds the table from opener_commands to the name "opener"; the class adds no behaviour of its
 * own.
 */
#pragma once
#include "opener_commands.hpp"
#include "shell/facility.hpp"

namespace shell::facilities {

class OpenerFacility final : public CommandTableFacility {
public:
    OpenerFacility() : CommandTableFacility("opener", opener_commands::table()) {}
};

}  // namespace shell::facilities
