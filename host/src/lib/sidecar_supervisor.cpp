/*
 * Starts the engine process, puts it in the managed slot where stop_sidecar finds it, and leaves
 * its output to a background task. The application must already manage a SidecarChild when this
 * runs.
 */
#include "sidecar_supervisor.hpp"

#include <memory>
#include <mutex>

#include "child_process/child_process.hpp"
#include "sidecar_child.hpp"
#include "sidecar_relay.hpp"
#include "startup_failure.hpp"

namespace tarvela {

namespace {

// Adapts the child process to the interface the slot holds, so that stopping needs no knowledge of
// how the engine was started.
class ChildEngine final : public EngineHandle {
public:
    explicit ChildEngine(std::unique_ptr<shell::child_process::CommandChild> child)
        : child_(std::move(child)) {}
    shell::Result<void> terminate() override { return child_->kill(); }

private:
    std::unique_ptr<shell::child_process::CommandChild> child_;
};

}  // namespace

void start_sidecar(shell::AppHandle& app) {
    auto command = shell::child_process::sidecar_command(kSidecarName);
    if (!command) fail_startup("failed to create sidecar command", command.error().message);
    // Spawned from the main thread, which lives as long as the process: the engine's
    // parent-death signal is tied to the spawning thread.
    auto spawned = shell::child_process::spawn(*command, app.runtime());
    if (!spawned) fail_startup("failed to spawn ifc-sidecar", spawned.error().message);

    auto& slot = app.state<SidecarChild>();
    {
        // stop_sidecar takes the same lock; the block ends it before the relay is started.
        std::lock_guard guard(slot.lock);
        slot.engine = std::make_unique<ChildEngine>(std::move(spawned->child));
    }
    // Shared ownership keeps the receiver alive for the relay task after this function has
    // returned.
    auto events = std::make_shared<shell::child_process::EventReceiver>(std::move(spawned->events));
    app.runtime().spawn([events] { relay_output(*events, stdout, stderr); });
}

}  // namespace tarvela
