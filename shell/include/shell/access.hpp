#pragma once
// Access control for page-to-native calls: the resolved table of which facility commands a page
// may call, and the check made for every call. Only the bridge's router consults it.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/commands.hpp"
#include "shell/result.hpp"

namespace shell {

struct Grant {
    bool local = true;                  // local grants match pages of the asset origin only
    std::string remote_url_pattern;     // for remote grants: a glob over the caller's origin + "/"
    std::vector<std::string> windows;   // glob patterns over window labels
    std::vector<std::string> webviews;  // glob patterns over web-view labels; empty: any
    std::optional<std::size_t> command_scope;

    bool operator==(const Grant&) const = default;
};

struct Scope {
    nlohmann::json allow = nlohmann::json::array();
    nlohmann::json deny = nlohmann::json::array();
};

struct AccessTable {
    // Keyed by "<facility>:<command>".
    std::map<std::string, std::vector<Grant>, std::less<>> allowed;
    std::map<std::string, std::vector<Grant>, std::less<>> denied;
    std::map<std::size_t, Scope> command_scopes;
    std::map<std::string, Scope, std::less<>> global_scopes;  // by facility

    nlohmann::json to_json() const;
    static Result<AccessTable> from_json(const nlohmann::json& json);
};

struct AccessDecision {
    bool allowed = false;
    const Scope* command_scope = nullptr;
    const Scope* global_scope = nullptr;
    std::string refusal;  // why not, naming the command
};

std::string command_key(std::string_view facility, std::string_view command);

// A page is local when its origin is the asset origin as a whole (scheme, host and port).
bool is_local_origin(std::string_view origin, std::string_view asset_origin);

AccessDecision check_access(const AccessTable& table, std::string_view facility, std::string_view command,
                            const CallerInfo& caller, std::string_view asset_origin);

// Glob with "*" (any run, including none) and "?" (one character); everything else is literal.
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace shell
