/*
 * Runs a facility's commands from its table of specs. Facility::invoke looks the name up, checks
 * the JSON arguments against the spec, and then runs the handler at once or hands it to the
 * executor. An unknown name or a bad argument is answered through the call before the handler
 * starts. Both ways of running end in run_guarded, which turns an exception into an error answer.
 * A deferred call works on copies of what the caller passed.
 */
#include "shell/command_table.hpp"

#include <algorithm>
#include <exception>
#include <optional>

#include "shell/app.hpp"
#include "shell/async_runtime.hpp"
#include "shell/facility.hpp"

namespace shell {

namespace {

Error bad_argument(std::string_view name, std::string_view what) {
    return make_error(errc::bad_arguments, "'" + std::string(name) + "' " + std::string(what));
}

Result<void> check_argument(const ArgSpec& spec, const nlohmann::json& value) {
    switch (spec.type) {
        case ArgType::String:
            if (!value.is_string()) return bad_argument(spec.name, "must be a string");
            break;
        case ArgType::Text:
            if (!value.is_string() || value.get_ref<const std::string&>().empty())
                return bad_argument(spec.name, "must be a non-empty string");
            break;
        // A number written with a fraction is refused even when it is whole: 3 passes, 3.0 does
        // not.
        case ArgType::Integer:
            if (!value.is_number_integer()) return bad_argument(spec.name, "must be an integer");
            break;
        // An empty list passes, since only the items present are checked.
        case ArgType::StringList:
            if (!value.is_array()) return bad_argument(spec.name, "must be a list");
            for (const auto& item : value)
                if (!item.is_string()) return bad_argument(spec.name, "must hold strings");
            break;
    }
    return {};
}

// The boundary between a handler and the application: whatever escapes it becomes the call's
// error answer, so that one faulty command never ends the process.
void run_guarded(const CommandSpec& spec, Facility& facility, FacilityCall& call) {
    const auto failed = [&](std::string_view why) {
        call.responder->finish(make_error(
            errc::internal,
            std::string(facility.name()) + ":" + std::string(spec.name) + " failed: " + std::string(why)));
    };
    try {
        spec.run(facility, call);
    } catch (const std::exception& e) {
        failed(e.what());
    } catch (...) {
        failed("unknown exception");
    }
}

// What a call refers to, owned, so that the handler can run after the caller has returned.
struct DeferredCall {
    AppHandle app;
    std::string command;
    nlohmann::json args;
    CallerInfo caller;
    // Optional, so that the handler still sees a null pointer when the call had no scope, as
    // distinct from an empty one.
    std::optional<Scope> command_scope;
    std::optional<Scope> global_scope;
    std::shared_ptr<Responder> responder;
};

}  // namespace

// Stops at the first argument that fails. Arguments that no spec names are ignored, and args that
// is not an object counts as having none, because find then returns end().
Result<void> check_arguments(std::span<const ArgSpec> specs, const nlohmann::json& args) {
    for (const auto& spec : specs) {
        auto it = args.find(spec.name);
        if (it == args.end()) {
            if (!spec.required) continue;
            // A missing argument is answered as one of the wrong kind, as pages have always seen.
            if (auto checked = check_argument(spec, nlohmann::json()); !checked) return checked;
            // The types handled by check_argument all refuse null, so a missing required argument
            // has already returned above.
            continue;
        }
        if (auto checked = check_argument(spec, *it); !checked) return checked;
    }
    return {};
}

std::vector<std::string_view> Facility::commands() const {
    std::vector<std::string_view> names;
    for (const auto& spec : command_table()) names.push_back(spec.name);
    return names;
}

// The pointer leads into the table's own storage and is valid only as long as that is; null means
// no such command.
const CommandSpec* Facility::find_command(std::string_view command) const {
    const auto table = command_table();
    auto it =
        std::find_if(table.begin(), table.end(), [&](const CommandSpec& s) { return s.name == command; });
    return it == table.end() ? nullptr : &*it;
}

void Facility::invoke(FacilityCall& call) {
    const CommandSpec* spec = find_command(call.command);
    if (!spec)
        return answer(
            call, make_error(errc::command_not_found, "command " + std::string(call.command) + " not found"));
    if (auto checked = check_arguments(spec->args, call.args); !checked) return answer(call, checked.error());
    // Without an executor the handler runs here, whatever run_on says.
    if (spec->run_on == RunOn::Caller || !call.executor) return run_guarded(*spec, *this, call);

    auto deferred = std::make_shared<DeferredCall>(DeferredCall{
        call.app, std::string(call.command), call.args, call.caller,
        call.command_scope ? std::optional<Scope>(*call.command_scope) : std::nullopt,
        call.global_scope ? std::optional<Scope>(*call.global_scope) : std::nullopt, call.responder});
    // The task holds this and spec as plain pointers, so the facility and its table must outlive
    // it; deferred is shared and lives as long as the task.
    call.executor->spawn([this, spec, deferred] {
        FacilityCall owned{deferred->app,
                           deferred->command,
                           deferred->args,
                           deferred->caller,
                           deferred->command_scope ? &*deferred->command_scope : nullptr,
                           deferred->global_scope ? &*deferred->global_scope : nullptr,
                           deferred->responder,
                           nullptr};
        run_guarded(*spec, *this, owned);
    });
}

}  // namespace shell
