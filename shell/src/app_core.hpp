#pragma once
// The shared state behind App and AppHandle. Private to the shell.
#include <memory>
#include <vector>

#include "shell/access.hpp"
#include "shell/app.hpp"
#include "shell/app_builder.hpp"
#include "shell/facility.hpp"
#include "shell/platform/backend.hpp"

namespace shell::detail {

class AppCommandsFacility;

struct AppCore {
    Context context;
    std::vector<std::unique_ptr<Facility>> facilities;
    std::shared_ptr<StateRegistry> states;
    const AppCommandsFacility* own_commands = nullptr;  // one of `facilities`
    SetupStep setup;
    std::unique_ptr<platform::Backend> backend;
    // The one executor of command work; declared after what its tasks use, so it stops first.
    std::unique_ptr<AsyncRuntime> runtime;
    AccessTable access;
    std::string asset_origin;  // "app://localhost"
};

}  // namespace shell::detail
