#pragma once
// The application's own commands ("kill_sidecar", called as "/kill_sidecar") as a facility with
// no name: they pass the same access check as every facility's, through grants the builder adds
// to the access table (the application's pages, in any window).
#include <vector>

#include "shell/access.hpp"
#include "shell/commands.hpp"
#include "shell/facility.hpp"

namespace shell::detail {

class AppCommandsFacility final : public Facility {
public:
    explicit AppCommandsFacility(CommandDispatcher commands);
    std::string_view name() const override { return ""; }
    std::span<const CommandSpec> command_table() const override { return table_; }
    // What AppHandle::invoke runs: the command itself, without the bridge's checks.
    const CommandDispatcher& dispatcher() const { return commands_; }
    // The grants that open the commands to the application's pages.
    void grant_local_pages(AccessTable& access) const;

private:
    CommandDispatcher commands_;
    std::vector<CommandSpec> table_;
};

}  // namespace shell::detail
