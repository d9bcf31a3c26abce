#pragma once
// A facility adds a capability to the application (opening URLs, child processes, dialogs, ...).
// Facilities are initialised in registration order while the application is built and see every
// run event, in that order, before the application's own handler. A facility's page-callable
// commands are reached only through the bridge's router, which has already checked access.
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/access.hpp"
#include "shell/command_table.hpp"
#include "shell/commands.hpp"
#include "shell/result.hpp"
#include "shell/run_event.hpp"

namespace shell {

class AppHandle;
class AsyncRuntime;
struct Context;

struct FacilityInit {
    const Context& context;
    // The facility's settings section of the configuration, or null when it has none.
    const nlohmann::json& settings;
};

// Where a command's answer goes. Events (for long operations) arrive at the page in the order
// they were emitted, before the final answer. Safe to use from any thread; finish() once.
class Responder {
public:
    virtual ~Responder() = default;
    virtual void emit(const nlohmann::json& event) = 0;
    virtual void finish(const CommandResult& result) = 0;
};

struct FacilityCall {
    AppHandle& app;
    std::string_view command;
    const nlohmann::json& args;
    const CallerInfo& caller;
    const Scope* command_scope;  // from the grant that allowed the call, if any
    const Scope* global_scope;   // the facility's scope, if any
    std::shared_ptr<Responder> responder;
    // Where handlers that may block run; without one they run on the caller's thread.
    AsyncRuntime* executor = nullptr;
};

class Facility {
public:
    virtual ~Facility() = default;
    virtual std::string_view name() const = 0;
    virtual Result<void> initialize(const FacilityInit&) { return {}; }
    virtual void on_event(AppHandle&, const RunEvent&) {}

    // The facility's commands, generated from its commands.json.
    virtual std::span<const CommandSpec> command_table() const { return {}; }

    // The commands pages may ask for (access decides whether they get them).
    std::vector<std::string_view> commands() const;
    const CommandSpec* find_command(std::string_view command) const;
    // Checks the arguments' shape and runs the command's handler, which answers through
    // call.responder, now or later. A handler's escaping exception becomes an error answer.
    void invoke(FacilityCall& call);
};

// A facility that is its command table and nothing more: no settings, no state of its own and no
// use for run events. A commands.json that names no class makes one (the generated make()).
class CommandTableFacility final : public Facility {
public:
    CommandTableFacility(std::string_view name, std::span<const CommandSpec> table)
        : name_(name), table_(table) {}
    std::string_view name() const override { return name_; }
    std::span<const CommandSpec> command_table() const override { return table_; }

private:
    std::string_view name_;
    std::span<const CommandSpec> table_;
};

// For handlers whose answer is ready at once.
inline void answer(FacilityCall& call, CommandResult result) {
    call.responder->finish(result);
}

}  // namespace shell
