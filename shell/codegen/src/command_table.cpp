#include "shell/codegen/command_table.hpp"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

namespace shell::codegen {

namespace {

Error malformed(const std::string& table, const std::string& what) {
    return make_error("command_table", "command table " + table + ": " + what);
}

bool identifier(std::string_view text) {
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text.front()))) return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

bool js_name(std::string_view text) {
    return identifier(text) || (text.size() > 1 && text.front() == '$' && identifier(text.substr(1)));
}

// "url:text", "code:integer?"
Result<CommandArg> parse_arg(const std::string& table, const std::string& text) {
    const auto colon = text.find(':');
    if (colon == std::string::npos) return malformed(table, "argument \"" + text + "\" has no type");
    CommandArg arg{text.substr(0, colon), text.substr(colon + 1), true};
    if (arg.type.ends_with('?')) {
        arg.required = false;
        arg.type.pop_back();
    }
    static const std::set<std::string> kTypes{"string", "text", "integer", "strings"};
    if (!identifier(arg.name) || !kTypes.contains(arg.type))
        return malformed(table, "argument \"" + text + "\" is not NAME:string|text|integer|strings[?]");
    return arg;
}

Result<JsParam> parse_param(const std::string& table, const std::string& text) {
    JsParam param;
    std::string name = text;
    if (name.starts_with("...")) {
        param.kind = JsParam::Kind::Spread;
        name = name.substr(3);
    } else if (name.starts_with("*")) {
        param.kind = JsParam::Kind::Whole;
        name = name.substr(1);
    } else if (auto eq = name.find('='); eq != std::string::npos) {
        param.kind = JsParam::Kind::Default;
        param.literal = name.substr(eq + 1);
        if (nlohmann::json::parse(param.literal, nullptr, false).is_discarded())
            return malformed(table, "parameter \"" + text + "\": the default is not a JSON literal");
        name = name.substr(0, eq);
    } else if (auto colon = name.find(':'); colon != std::string::npos) {
        const auto kind = name.substr(colon + 1);
        name = name.substr(0, colon);
        if (kind == "string")
            param.kind = JsParam::Kind::String;
        else if (kind == "list")
            param.kind = JsParam::Kind::List;
        else if (kind == "bytes")
            param.kind = JsParam::Kind::Bytes;
        else if (kind == "events")
            param.kind = JsParam::Kind::OnEvent;
        else
            return malformed(table, "parameter \"" + text + "\" has an unknown kind");
    }
    if (!js_name(name)) return malformed(table, "parameter \"" + text + "\" is not a script name");
    param.name = std::move(name);
    return param;
}

Result<TableCommand> parse_command(const std::string& table, const nlohmann::json& json) {
    TableCommand command;
    command.name = json.at("name").get<std::string>();
    if (!identifier(command.name)) return malformed(table, "\"" + command.name + "\" is not a command name");
    for (const auto& text : json.value("args", std::vector<std::string>{})) {
        auto arg = parse_arg(table, text);
        if (!arg) return arg.error();
        command.args.push_back(std::move(*arg));
    }
    command.streams = json.value("streams", false);
    const auto runs = json.value("runs", std::string("caller"));
    if (runs != "caller" && runs != "executor")
        return malformed(table, command.name + ": \"runs\" is \"caller\" or \"executor\"");
    command.on_executor = runs == "executor";
    if (auto js = json.find("js"); js != json.end()) {
        command.js_member = js->at("member").get<std::string>();
        if (!js_name(command.js_member))
            return malformed(table, command.name + ": \"" + command.js_member + "\" is not a script name");
        bool whole = false;
        for (const auto& text : js->value("params", std::vector<std::string>{})) {
            auto param = parse_param(table, text);
            if (!param) return param.error();
            whole = whole || param->kind == JsParam::Kind::Whole;
            command.js_params.push_back(std::move(*param));
        }
        const auto fields = std::count_if(
            command.js_params.begin(), command.js_params.end(),
            [](const auto& p) { return p.kind != JsParam::Kind::Bytes && p.kind != JsParam::Kind::OnEvent; });
        if (whole && fields > 1)
            return malformed(table, command.name + ": a \"*\" parameter is the only argument parameter");
    }
    return command;
}

std::string upper_camel(std::string_view name) {
    std::string out;
    bool up = true;
    for (char c : name) {
        if (c == '_') {
            up = true;
            continue;
        }
        out += up ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        up = false;
    }
    return out;
}

std::string arg_type(const std::string& type) {
    if (type == "string") return "String";
    if (type == "text") return "Text";
    if (type == "integer") return "Integer";
    return "StringList";
}

std::string command_path(const CommandTable& table, const TableCommand& command) {
    std::string path = table.name;
    std::replace(path.begin(), path.end(), ':', '/');
    return path + "/" + command.name;
}

std::string js_string(const std::string& text) {
    return nlohmann::json(text).dump();
}

std::string js_member(const CommandTable& table, const TableCommand& command) {
    std::vector<std::string> names, fields, options;
    std::string whole;
    for (const auto& p : command.js_params) {
        names.push_back(p.name);
        switch (p.kind) {
            case JsParam::Kind::Raw:
                fields.push_back(p.name);
                break;
            case JsParam::Kind::String:
                fields.push_back(p.name + ": String(" + p.name + ")");
                break;
            case JsParam::Kind::List:
                fields.push_back(p.name + ": " + p.name + " || []");
                break;
            case JsParam::Kind::Default:
                fields.push_back(p.name + ": " + p.name + " === undefined ? " + p.literal + " : " + p.name);
                break;
            case JsParam::Kind::Spread:
                fields.push_back("...(" + p.name + " || {})");
                break;
            case JsParam::Kind::Whole:
                whole = p.name + " || {}";
                break;
            case JsParam::Kind::Bytes:
                options.push_back(p.name == "bytes" ? p.name : "bytes: " + p.name);
                break;
            case JsParam::Kind::OnEvent:
                options.push_back(p.name == "onEvent" ? p.name : "onEvent: " + p.name);
                break;
        }
    }
    const auto join = [](const std::vector<std::string>& parts) {
        std::string out;
        for (const auto& part : parts) out += (out.empty() ? "" : ", ") + part;
        return out;
    };
    std::string call = "invoke(" + js_string(command_path(table, command));
    std::string args = !whole.empty() ? whole : fields.empty() ? "" : "{ " + join(fields) + " }";
    if (args.empty() && !options.empty()) args = "{}";
    if (!args.empty()) call += ", " + args;
    if (!options.empty()) call += ", { " + join(options) + " }";
    call += ")";
    return "    " + command.js_member + ": (" + join(names) + ") => " + call + ",\n";
}

}  // namespace

std::string CommandTable::stem() const {
    std::string out = name;
    std::replace_if(
        out.begin(), out.end(), [](char c) { return c == ':' || c == '-'; }, '_');
    return out;
}

Result<CommandTable> parse_command_table(const nlohmann::json& json) {
    const std::string label =
        json.is_object() ? json.value("name", std::string("(unnamed)")) : "(not an object)";
    try {
        CommandTable table;
        table.name = json.at("name").get<std::string>();
        const auto& cpp = json.at("cpp");
        table.cpp_namespace = cpp.at("namespace").get<std::string>();
        if (cpp.contains("class") || cpp.contains("header")) {
            table.cpp_class = cpp.at("class").get<std::string>();
            table.cpp_header = cpp.at("header").get<std::string>();
        }
        table.bridge_member = json.value("bridge", std::string());
        if (!table.bridge_member.empty() && !js_name(table.bridge_member))
            return malformed(label, "\"" + table.bridge_member + "\" is not a script name");
        std::set<std::string> names, members;
        for (const auto& entry : json.at("commands")) {
            auto command = parse_command(label, entry);
            if (!command) return command.error();
            if (!names.insert(command->name).second)
                return malformed(label, command->name + " is declared twice");
            if (!command->js_member.empty() && !members.insert(command->js_member).second)
                return malformed(label, "the member " + command->js_member + " is declared twice");
            if (!command->js_member.empty() && table.bridge_member.empty())
                return malformed(label, command->name + " has a member but the table names no \"bridge\"");
            table.commands.push_back(std::move(*command));
        }
        return table;
    } catch (const std::exception& e) {
        return malformed(label, e.what());
    }
}

DispatchSources emit_dispatch(const CommandTable& table) {
    const std::string ns = table.cpp_namespace + "::" + table.stem() + "_commands";
    DispatchSources out;
    out.header_name = table.stem() + "_commands.hpp";
    out.source_name = table.stem() + "_commands.cpp";

    const bool own_class = !table.cpp_class.empty();
    const std::string facility_class = own_class ? table.cpp_class : "::shell::CommandTableFacility";

    std::ostringstream h;
    h << "// Generated from the command table of " << table.name << " (commands.json); do not edit.\n"
      << "#pragma once\n";
    if (own_class)
        h << "#include <span>\n\n#include \"shell/command_table.hpp\"\n\n"
          << "namespace " << table.cpp_namespace << " {\nclass " << table.cpp_class << ";\n}\n\n";
    else
        h << "#include <memory>\n#include <span>\n\n#include \"shell/facility.hpp\"\n\n";
    h << "namespace " << ns << " {\n\n"
      << "// One handler per command, defined by the facility. Each answers through call.responder;\n"
      << "// the arguments have passed the table's checks.\n";
    for (const auto& command : table.commands)
        h << "void " << command.name << "(" << facility_class
          << "& facility, ::shell::FacilityCall& call);\n";
    h << "\nstd::span<const ::shell::CommandSpec> table();\n";
    if (!own_class)
        h << "\n// The facility, named " << table.name << ".\nstd::unique_ptr<::shell::Facility> make();\n";
    h << "\n}  // namespace " << ns << "\n";
    out.header = h.str();

    std::ostringstream s;
    s << "// Generated from the command table of " << table.name << " (commands.json); do not edit.\n"
      << "#include \"" << out.header_name << "\"\n\n";
    if (own_class) s << "#include \"" << table.cpp_header << "\"\n\n";
    s << "namespace " << ns << " {\n\nnamespace {\n\n";
    for (const auto& command : table.commands) {
        if (!command.args.empty()) {
            s << "constexpr ::shell::ArgSpec k" << upper_camel(command.name) << "Args[] = {\n";
            for (const auto& arg : command.args)
                s << "    {\"" << arg.name << "\", ::shell::ArgType::" << arg_type(arg.type) << ", "
                  << (arg.required ? "true" : "false") << "},\n";
            s << "};\n";
        }
        s << "void run_" << command.name << "(::shell::Facility& facility, ::shell::FacilityCall& call) {\n"
          << "    " << ns << "::" << command.name << "(static_cast<" << facility_class
          << "&>(facility), call);\n}\n\n";
    }
    s << "constexpr ::shell::CommandSpec kTable[] = {\n";
    for (const auto& command : table.commands)
        s << "    {\"" << command.name << "\", "
          << (command.args.empty() ? std::string("{}") : "k" + upper_camel(command.name) + "Args") << ", "
          << (command.streams ? "true" : "false")
          << ", ::shell::RunOn::" << (command.on_executor ? "Executor" : "Caller") << ", &run_"
          << command.name << "},\n";
    s << "};\n\n}  // namespace\n\n"
      << "std::span<const ::shell::CommandSpec> table() {\n    return kTable;\n}\n\n";
    if (!own_class)
        s << "std::unique_ptr<::shell::Facility> make() {\n"
          << "    return std::make_unique<::shell::CommandTableFacility>(\"" << table.name
          << "\", kTable);\n}\n\n";
    s << "}  // namespace " << ns << "\n";
    out.source = s.str();
    return out;
}

std::string emit_bridge_script(const CommandTable& table, const std::string& behaviour) {
    std::ostringstream js;
    js << "// The " << table.name << " facility on the bridge, generated from its command table.\n"
       << "(() => {\n  \"use strict\";\n  const root = window.__TARVELA__;\n  if (!root) return;\n"
       << "  const invoke = root.core.invoke;\n  const commands = Object.freeze({\n";
    for (const auto& command : table.commands)
        js << "    " << command.name << ": (args, options) => invoke("
           << js_string(command_path(table, command)) << ", args, options),\n";
    js << "  });\n  const api = {\n";
    for (const auto& command : table.commands)
        if (!command.js_member.empty()) js << js_member(table, command);
    js << "  };\n";
    if (!behaviour.empty()) js << "  {\n" << behaviour << "\n  }\n";
    js << "  Object.defineProperty(root, " << js_string(table.bridge_member)
       << ", { value: Object.freeze(api), enumerable: true });\n})();\n";
    return js.str();
}

}  // namespace shell::codegen
