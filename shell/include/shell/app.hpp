#pragma once
// The running application and the handle its handlers use to reach it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/async_runtime.hpp"
#include "shell/commands.hpp"
#include "shell/context.hpp"
#include "shell/managed_state.hpp"
#include "shell/result.hpp"
#include "shell/run_event.hpp"
#include "shell/window.hpp"

namespace shell {

namespace detail {
struct AppCore;
}
namespace platform {
class Backend;
}

// A cheap, copyable reference to the running application; valid on every thread.
class AppHandle {
public:
    explicit AppHandle(std::shared_ptr<detail::AppCore> core) : core_(std::move(core)) {}

    template <typename T>
    T& state() const {
        return states().get<T>();
    }
    template <typename T>
    std::shared_ptr<T> try_state() const {
        return states().try_get<T>();
    }

    const Context& context() const;
    AsyncRuntime& runtime() const;
    Result<void> create_window(const WindowSpec& spec) const;
    // Runs a function on the main thread.
    void post(std::function<void()> task) const;
    // Closes every window; the exit event follows.
    void exit(int exit_code = 0) const;
    // Opens a save-file dialog without waiting for it (from any thread); `done` runs on the main
    // thread with the chosen path, or nothing when the user cancelled. Keep slow work out of it.
    void save_dialog(std::string preset_name, std::function<void(std::optional<std::string>)> done) const;
    // Runs one of the application's own commands; unknown names fail with kCommandNotFound.
    CommandResult invoke(std::string_view command, const nlohmann::json& args,
                         const CallerInfo& caller) const;

private:
    const StateRegistry& states() const;
    std::shared_ptr<detail::AppCore> core_;
};

using RunHandler = std::function<void(AppHandle&, const RunEvent&)>;

class App {
public:
    explicit App(std::shared_ptr<detail::AppCore> core);
    App(App&&) noexcept;
    App& operator=(App&&) noexcept;
    ~App();

    AppHandle handle() const { return AppHandle(core_); }
    // Runs the event loop until the last window has closed; returns the exit status.
    int run(RunHandler handler);

private:
    std::shared_ptr<detail::AppCore> core_;
};

}  // namespace shell
