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

struct AppCore {
    Context context;
    std::vector<std::unique_ptr<Facility>> facilities;
    std::shared_ptr<StateRegistry> states;
    CommandDispatcher commands;
    SetupStep setup;
    std::unique_ptr<platform::Backend> backend;
    std::unique_ptr<AsyncRuntime> runtime;
    AccessTable access;
    std::string asset_origin;  // "app://localhost"
};

}  // namespace shell::detail
