#include "shell/app.hpp"

#include <cstdio>
#include <cstdlib>

#include "app_commands_facility.hpp"
#include "app_core.hpp"

namespace shell {

std::string_view to_string(RunEventKind kind) {
    switch (kind) {
        case RunEventKind::Ready:
            return "Ready";
        case RunEventKind::ExitRequested:
            return "ExitRequested";
        case RunEventKind::WindowEvent:
            return "WindowEvent";
        case RunEventKind::Exit:
            return "Exit";
    }
    return "Unknown";
}

const Context& AppHandle::context() const {
    return core_->context;
}
AsyncRuntime& AppHandle::runtime() const {
    return *core_->runtime;
}
const StateRegistry& AppHandle::states() const {
    return *core_->states;
}

Result<void> AppHandle::create_window(const WindowSpec& spec) const {
    return core_->backend->create_window(spec);
}

void AppHandle::post(std::function<void()> task) const {
    core_->backend->post(std::move(task));
}

void AppHandle::exit(int exit_code) const {
    core_->backend->quit(exit_code);
}

void AppHandle::save_dialog(std::string preset_name,
                            std::function<void(std::optional<std::string>)> done) const {
    auto* backend = core_->backend.get();
    backend->post([backend, name = std::move(preset_name), done = std::move(done)]() mutable {
        backend->save_file_dialog(name, std::move(done));
    });
}

CommandResult AppHandle::invoke(std::string_view command, const nlohmann::json& args,
                                const CallerInfo& caller) const {
    AppHandle self(core_);
    return core_->own_commands->dispatcher().dispatch(command, Invocation{self, args, caller});
}

namespace {

// Hands each loop event to the facilities in registration order, then to the application's
// handler, and keeps the promises of the run loop: the set-up step runs once, after the ready
// event, and the exit event is delivered once.
class EventRouter final : public platform::LoopEvents {
public:
    EventRouter(std::shared_ptr<detail::AppCore> core, RunHandler handler)
        : core_(std::move(core)), handle_(core_), handler_(std::move(handler)) {}

    void ready() override {
        if (set_up_) return;
        set_up_ = true;
        deliver({RunEventKind::Ready, {}, 0});
        if (core_->setup) {
            if (auto done = core_->setup(handle_); !done) {
                std::fprintf(stderr, "error while running set-up step: %s\n", done.error().message.c_str());
                std::exit(EXIT_FAILURE);
            }
        }
    }

    void exit_requested(int exit_code) override {
        if (!exited_) deliver({RunEventKind::ExitRequested, {}, exit_code});
    }

    void window_event(std::string_view label) override {
        if (!exited_) deliver({RunEventKind::WindowEvent, std::string(label), 0});
    }

    void exit(int exit_code) override {
        if (exited_) return;
        exited_ = true;
        deliver({RunEventKind::Exit, {}, exit_code});
    }

private:
    void deliver(const RunEvent& event) {
        core_->backend->debug("run event: " + std::string(to_string(event.kind)));
        for (auto& facility : core_->facilities) facility->on_event(handle_, event);
        if (handler_) handler_(handle_, event);
    }

    std::shared_ptr<detail::AppCore> core_;
    AppHandle handle_;
    RunHandler handler_;
    bool set_up_ = false;
    bool exited_ = false;
};

}  // namespace

App::App(std::shared_ptr<detail::AppCore> core) : core_(std::move(core)) {}
App::App(App&&) noexcept = default;
App& App::operator=(App&&) noexcept = default;
App::~App() {
    // Command work still running holds handles to the core: it ends here, on this thread, and
    // not with the last handle on a worker of the executor it would have to join.
    if (core_) core_->runtime->stop();
}

int App::run(RunHandler handler) {
    EventRouter router(core_, std::move(handler));
    return core_->backend->run(router);
}

}  // namespace shell
