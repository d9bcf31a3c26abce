#pragma once
// A facility's commands, declared once in its commands.json and compiled at build time into a
// table of these entries (see shell/facilities/README.md): the dispatch, the permission definitions
// and the bridge script's members all come from the same declaration.
#include <span>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/result.hpp"

namespace shell {

class Facility;
struct FacilityCall;

enum class ArgType {
    String,      // any string
    Text,        // a non-empty string
    Integer,     // a whole number
    StringList,  // a list of strings
};

struct ArgSpec {
    std::string_view name;
    ArgType type;
    bool required;
};

// Where a handler runs: on the thread the call arrived on (it must not block), or on the
// application's executor (it may block; its answer goes through the responder as always).
enum class RunOn { Caller, Executor };

struct CommandSpec {
    std::string_view name;
    std::span<const ArgSpec> args;
    bool streams;  // it emits events before its answer
    RunOn run_on;
    // Calls the facility's handler; the arguments have passed the checks above.
    void (*run)(Facility& facility, FacilityCall& call);
};

// The shape check every call passes before its handler, with the answers pages have always had
// ("'url' must be a non-empty string", ...).
Result<void> check_arguments(std::span<const ArgSpec> specs, const nlohmann::json& args);

}  // namespace shell
