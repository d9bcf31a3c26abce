#pragma once
#include <memory>

#include "opener_commands.hpp"
#include "shell/facility.hpp"

namespace shell::facilities {

class OpenerFacility final : public Facility {
public:
    std::string_view name() const override { return "opener"; }
    std::span<const CommandSpec> command_table() const override { return opener_commands::table(); }
};

inline std::unique_ptr<Facility> make_opener() {
    return std::make_unique<OpenerFacility>();
}

}  // namespace shell::facilities
