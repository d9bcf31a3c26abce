#pragma once
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "child_process_commands.hpp"
#include "shell/facility.hpp"

namespace shell::child_process {
class CommandChild;
}

namespace shell::facilities {

// Child processes for pages. "execute" runs a program allowed by the call's scope to its end and
// answers with its exit and output; the other commands are defined for the access table but
// not offered to pages on this platform yet.
class ChildProcessFacility final : public Facility {
public:
    std::string_view name() const override { return "child-process"; }
    std::span<const CommandSpec> command_table() const override { return child_process_commands::table(); }
    // At exit the children still running are killed, so that the executor's waits for them end.
    void on_event(AppHandle&, const RunEvent& event) override;

    // The children of running "execute" calls.
    class Running {
    public:
        // False once the application is exiting: the child must not be left running.
        bool add(const std::shared_ptr<child_process::CommandChild>& child);
        void remove(const std::shared_ptr<child_process::CommandChild>& child);
        void kill_all();

    private:
        std::mutex mutex_;
        bool closed_ = false;
        std::set<std::shared_ptr<child_process::CommandChild>> children_;
    };
    const std::shared_ptr<Running>& running() const { return running_; }

private:
    std::shared_ptr<Running> running_ = std::make_shared<Running>();
};

// The sidecar name a scope entry allows for `program` ("binaries/ifc-sidecar" → "ifc-sidecar"),
// or nothing when no allow entry names it as a sidecar.
std::optional<std::string> sidecar_allowed_by(const Scope* scope, std::string_view program);

}  // namespace shell::facilities
