/*
 * Presents the application's command dispatcher as a facility: each command gets a table row, and
 * all rows share one handler that dispatches again by name.
 */
#include "app_commands_facility.hpp"

#include "shell/app.hpp"

namespace shell::detail {

namespace {

// The cast holds because only AppCommandsFacility puts this handler into a table.
void run_own_command(Facility& facility, FacilityCall& call) {
    const auto& commands = static_cast<AppCommandsFacility&>(facility).dispatcher();
    answer(call, commands.dispatch(call.command, Invocation{call.app, call.args, call.caller}));
}

}  // namespace

AppCommandsFacility::AppCommandsFacility(CommandDispatcher commands) : commands_(std::move(commands)) {
    for (const auto& name : commands_.names())
        table_.push_back(CommandSpec{name, {}, false, RunOn::Caller, &run_own_command});
}

// The facility's name is empty, so "kill_sidecar" is granted under ":kill_sidecar".
void AppCommandsFacility::grant_local_pages(AccessTable& access) const {
    Grant any_window;
    any_window.windows = {"*"};
    for (const auto& spec : table_) access.allowed[command_key(name(), spec.name)].push_back(any_window);
}

}  // namespace shell::detail
