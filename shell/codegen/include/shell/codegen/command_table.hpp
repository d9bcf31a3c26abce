#pragma once
// A facility's command table (its commands.json), the one place a command is declared, and what
// the build derives from it: the C++ dispatch table with the handlers' declarations, and the
// bridge script's members. The permission definitions are read from the same document by
// shell::PermissionSet.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/result.hpp"

namespace shell::codegen {

struct CommandArg {
    std::string name;
    std::string type;  // "string", "text", "integer", "strings"
    bool required = true;
};

// A bridge member's parameter: how the page's value becomes part of the call.
struct JsParam {
    enum class Kind {
        Raw,      // "x": passed as it is
        String,   // "x:string": String(x)
        List,     // "x:list": x || []
        Default,  // "x=LITERAL": x === undefined ? LITERAL : x
        Spread,   // "...x": the fields of x (or none)
        Whole,    // "*x": x (or {}) is the whole argument object
        Bytes,    // "x:bytes": travels beside the arguments as bytes
        OnEvent,  // "x:events": the progress callback
    };
    std::string name;
    Kind kind = Kind::Raw;
    std::string literal;  // for Default
};

struct TableCommand {
    std::string name;
    std::vector<CommandArg> args;
    bool streams = false;
    bool on_executor = false;
    std::string js_member;  // empty: no member of its own (the behaviour script may use it)
    std::vector<JsParam> js_params;
};

struct CommandTable {
    std::string name;  // "opener", "core:app"
    std::string cpp_namespace;
    // Empty for a facility that is its commands alone: a shell::CommandTableFacility, which the
    // generated make() makes and the handlers take.
    std::string cpp_class;
    std::string cpp_header;     // the facility's header, as the generated source includes it
    std::string bridge_member;  // the member of the bridge root; empty: none
    std::vector<TableCommand> commands;

    // "core:app" → "core_app"; the generated files are "<stem>_commands.hpp/.cpp".
    std::string stem() const;
};

Result<CommandTable> parse_command_table(const nlohmann::json& json);

struct DispatchSources {
    std::string header_name;
    std::string header;
    std::string source_name;
    std::string source;
};

DispatchSources emit_dispatch(const CommandTable& table);

// The facility's bridge script: its members made from the table, then the hand-written behaviour
// (may be empty), run with `root`, `invoke`, `commands` (one raw wrapper per command:
// commands.name(args, options)) and `api` (the members, frozen after it ran) in scope.
std::string emit_bridge_script(const CommandTable& table, const std::string& behaviour);

}  // namespace shell::codegen
