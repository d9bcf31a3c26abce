#pragma once
// A facility adds a capability to the application (opening URLs, child processes, dialogs, ...).
// Facilities are initialised in registration order while the application is built and see every
// run event, in that order, before the application's own handler.
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/result.hpp"
#include "shell/run_event.hpp"

namespace shell {

class AppHandle;
struct Context;

struct FacilityInit {
    const Context& context;
    // The facility's settings section of the configuration, or null when it has none.
    const nlohmann::json& settings;
};

class Facility {
public:
    virtual ~Facility() = default;
    virtual std::string_view name() const = 0;
    virtual Result<void> initialize(const FacilityInit&) { return {}; }
    virtual void on_event(AppHandle&, const RunEvent&) {}
};

}  // namespace shell
