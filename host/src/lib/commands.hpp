#pragma once
#include "shell/commands.hpp"

namespace tarvela {

// The host's one page-callable command, kill_sidecar.
shell::CommandDispatcher make_commands();

}  // namespace tarvela
