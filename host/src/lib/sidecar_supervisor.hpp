#pragma once
// Starts the local engine once per run, keeps it in SidecarChild, and relays its output.
#include "shell/app.hpp"

namespace tarvela {

inline constexpr const char* kSidecarName = "ifc-sidecar";

// Stops the program when the engine cannot be prepared or started; there is no retry.
void start_sidecar(shell::AppHandle& app);

}  // namespace tarvela
