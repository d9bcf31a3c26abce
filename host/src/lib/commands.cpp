/*
 * Builds the table of commands a page may call; its one entry passes the managed engine slot to
 * stop_sidecar and answers null on success, also when no engine was running.
 */
#include "commands.hpp"

#include "shell/app.hpp"
#include "sidecar_child.hpp"

namespace tarvela {

shell::CommandDispatcher make_commands() {
    shell::CommandDispatcher commands;
    commands.add("kill_sidecar", [](const shell::Invocation& call) -> shell::CommandResult {
        auto stopped = stop_sidecar(call.app.state<SidecarChild>());
        if (!stopped) return stopped.error();
        return nlohmann::json(nullptr);
    });
    return commands;
}

}  // namespace tarvela
