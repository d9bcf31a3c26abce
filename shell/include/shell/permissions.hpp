#pragma once
// Permission definitions (what the shell and each facility offer) and capabilities (what an
// application grants to which windows and pages), resolved at build time into an AccessTable.
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/access.hpp"
#include "shell/result.hpp"

namespace shell {

struct Permission {
    std::string description;
    std::vector<std::string> allow;     // commands this permission allows
    std::vector<std::string> deny;      // commands it denies
    std::vector<std::string> includes;  // other permissions ("set:name" or a name of this set)
    Scope scope;                        // a facility-wide scope this permission carries, if any
};

// One definition set: a facility, the core, or one of the core's modules. Default deny: nothing
// is granted unless a capability names it.
struct PermissionSet {
    std::string name;  // "updater", "core:app", ...
    std::vector<std::string> commands;
    std::map<std::string, Permission> permissions;  // includes "default" when the set has one

    // Reads a definition document: {"name", "commands", "default": [...], "permissions": {...}},
    // where a command is a name or a command table's entry ({"name", "default": true, ...}).
    // Every command gets an "allow-<command>" and a "deny-<command>" permission; the default set
    // is the allow permissions of the entries marked default, then the "default" list.
    static Result<PermissionSet> from_json(const nlohmann::json& json);
};

struct PermissionRef {
    std::string identifier;      // "updater:default", "process:allow-restart"
    std::optional<Scope> scope;  // an inline scope for the commands this reference grants
};

struct Capability {
    std::string identifier;
    std::vector<std::string> windows;
    std::vector<std::string> webviews;
    bool local = true;
    std::vector<std::string> remote_urls;  // glob patterns; a grant per pattern
    std::vector<PermissionRef> permissions;

    static Result<Capability> from_json(const nlohmann::json& json);
};

Result<AccessTable> resolve_capabilities(const std::vector<PermissionSet>& sets,
                                         const std::vector<Capability>& capabilities);

}  // namespace shell
