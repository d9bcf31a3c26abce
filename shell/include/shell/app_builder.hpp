#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/app.hpp"
#include "shell/commands.hpp"
#include "shell/context.hpp"
#include "shell/facility.hpp"
#include "shell/managed_state.hpp"
#include "shell/result.hpp"

namespace shell {

using SetupStep = std::function<Result<void>(AppHandle&)>;
// Makes the facility of a name, or nothing when it cannot (it needs the application's arguments).
using FacilityFactory = std::function<std::unique_ptr<Facility>(std::string_view name)>;

struct BuilderOptions {
    // Accept a WebDriver session on the main view (end-to-end tests drive the real application).
    bool automation = false;
};

class AppBuilder {
public:
    explicit AppBuilder(BuilderOptions options = {});
    ~AppBuilder();
    AppBuilder(AppBuilder&&) noexcept;
    AppBuilder& operator=(AppBuilder&&) noexcept;

    // A facility that needs the application's arguments; the context's list decides its place.
    AppBuilder& facility(std::unique_ptr<Facility> facility);
    // Makes the facilities of the context's list that were not registered one by one.
    AppBuilder& facility_factory(FacilityFactory factory);
    template <typename T>
    AppBuilder& manage(std::shared_ptr<T> value) {
        states_->manage<T>(std::move(value));
        return *this;
    }
    AppBuilder& commands(CommandDispatcher dispatcher);
    AppBuilder& setup(SetupStep step);

    // Initialises the platform and then every facility in registration order. No window exists yet.
    Result<App> build(Context context);
    // The same on a given backend (tests drive the portable logic through a scripted one).
    Result<App> build(Context context, std::unique_ptr<platform::Backend> backend);

private:
    BuilderOptions options_;
    std::vector<std::unique_ptr<Facility>> facilities_;
    FacilityFactory factory_;
    std::shared_ptr<StateRegistry> states_;
    CommandDispatcher commands_;
    SetupStep setup_;
};

// Reads the automation switch from the command line; the only argument the shell understands.
BuilderOptions builder_options_from_args(int argc, const char* const* argv);

}  // namespace shell
