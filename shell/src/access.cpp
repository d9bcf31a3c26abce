#include "shell/access.hpp"

#include <algorithm>

namespace shell {

// The parts are joined by one colon, so "core:app" and "version" give "core:app:version". A grant
// is found only under a key of exactly this form.
std::string command_key(std::string_view facility, std::string_view command) {
    std::string key(facility);
    key += ':';
    key += command;
    return key;
}

// Bytes are compared case-sensitively and the whole text has to match, so a pattern without
// wildcards matches only itself.
bool glob_match(std::string_view pattern, std::string_view text) {
    // Iterative matching with one backtrack point for the last "*": linear in practice.
    std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // The star first stands for nothing: the pattern moves past it while the text position
            // stays, remembered as the place to widen from.
            star = p++;
            resume = t;
        } else if (star != std::string_view::npos) {
            // On a mismatch the latest star takes one more character and matching restarts right
            // after it. With "a*c" and "abcc", the c at index 2 uses up the pattern too early, so
            // the star widens from "b" to "bc" and the last c matches.
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Stars left at the end may stand for nothing, so "ab*" matches "ab"; any other leftover means
    // the text was too short.
    return p == pattern.size();
}

// Two empty strings do not count as equal here, so a caller without an origin is never local.
bool is_local_origin(std::string_view origin, std::string_view asset_origin) {
    return !origin.empty() && origin == asset_origin;
}

namespace {

bool any_match(const std::vector<std::string>& patterns, std::string_view text) {
    return std::any_of(patterns.begin(), patterns.end(), [&](const auto& p) { return glob_match(p, text); });
}

// A remote grant's URL pattern is matched against the caller's origin, which the web engine sets,
// followed by "/": the document's own address (the Referer) is the page's to change, by
// history.pushState or its referrer policy, so it cannot say who is calling. A pattern that
// names a path thus matches no caller. An opaque origin ("null": a sandboxed frame, a data:
// document) is nobody's and matches no remote grant.
bool remote_origin_matches(std::string_view pattern, std::string_view origin) {
    if (origin.find("://") == std::string_view::npos) return false;
    std::string address(origin);
    address += '/';
    return glob_match(pattern, origin) || glob_match(pattern, address);
}

bool grant_matches(const Grant& grant, const CallerInfo& caller, bool local) {
    if (grant.local != local) return false;
    if (!grant.local && !remote_origin_matches(grant.remote_url_pattern, caller.origin)) return false;
    if (!any_match(grant.windows, caller.window_label)) return false;
    return grant.webviews.empty() || any_match(grant.webviews, caller.webview_label);
}

// The first match in stored order wins, which also settles whose command scope applies. The result
// points into the table.
const Grant* find_grant(const std::map<std::string, std::vector<Grant>, std::less<>>& table,
                        std::string_view key, const CallerInfo& caller, bool local) {
    auto it = table.find(key);
    if (it == table.end()) return nullptr;
    for (const auto& grant : it->second)
        if (grant_matches(grant, caller, local)) return &grant;
    return nullptr;
}

}  // namespace

AccessDecision check_access(const AccessTable& table, std::string_view facility, std::string_view command,
                            const CallerInfo& caller, std::string_view asset_origin) {
    const auto key = command_key(facility, command);
    const bool local = is_local_origin(caller.origin, asset_origin);
    AccessDecision decision;
    const auto refuse = [&] {
        decision.refusal =
            key + " not allowed: the access-control set does not allow this command for this page";
        return decision;
    };
    // Denials come first, so one matching denial outweighs every allowed grant.
    if (find_grant(table.denied, key, caller, local)) return refuse();
    const Grant* grant = find_grant(table.allowed, key, caller, local);
    if (!grant) return refuse();
    decision.allowed = true;
    if (grant->command_scope) {
        // Only the scope of the grant that matched is used; those of later matching grants are not
        // merged in.
        auto scope = table.command_scopes.find(*grant->command_scope);
        if (scope != table.command_scopes.end()) decision.command_scope = &scope->second;
    }
    // Global scopes are keyed by the facility alone, so its commands share one.
    if (auto global = table.global_scopes.find(facility); global != table.global_scopes.end())
        decision.global_scope = &global->second;
    return decision;
}

namespace {

nlohmann::json grants_to_json(const std::map<std::string, std::vector<Grant>, std::less<>>& table) {
    auto out = nlohmann::json::object();
    for (const auto& [key, grants] : table) {
        auto list = nlohmann::json::array();
        for (const auto& g : grants) {
            nlohmann::json j{{"local", g.local}, {"windows", g.windows}, {"webviews", g.webviews}};
            if (!g.local) j["url"] = g.remote_url_pattern;
            if (g.command_scope) j["scope"] = *g.command_scope;
            list.push_back(std::move(j));
        }
        out[key] = std::move(list);
    }
    return out;
}

// Absent members take defaults: local is true, the url and both lists are empty. A member of the
// wrong type makes the JSON library throw, which AccessTable::from_json catches.
Result<std::map<std::string, std::vector<Grant>, std::less<>>> grants_from_json(const nlohmann::json& json) {
    std::map<std::string, std::vector<Grant>, std::less<>> table;
    if (!json.is_object()) return make_error("malformed_access_table", "grants must be an object");
    for (const auto& [key, list] : json.items()) {
        if (!list.is_array())
            return make_error("malformed_access_table", "grants of " + key + " must be a list");
        for (const auto& g : list) {
            Grant grant;
            grant.local = g.value("local", true);
            grant.remote_url_pattern = g.value("url", std::string());
            grant.windows = g.value("windows", std::vector<std::string>{});
            grant.webviews = g.value("webviews", std::vector<std::string>{});
            if (g.contains("scope")) grant.command_scope = g["scope"].get<std::size_t>();
            table[key].push_back(std::move(grant));
        }
    }
    return table;
}

nlohmann::json scope_to_json(const Scope& s) {
    return {{"allow", s.allow}, {"deny", s.deny}};
}
Scope scope_from_json(const nlohmann::json& j) {
    return Scope{j.value("allow", nlohmann::json::array()), j.value("deny", nlohmann::json::array())};
}

}  // namespace

nlohmann::json AccessTable::to_json() const {
    nlohmann::json out{{"allowed", grants_to_json(allowed)}, {"denied", grants_to_json(denied)}};
    auto scopes = nlohmann::json::object();
    // JSON object keys are strings, so the numeric ids are written as decimal text and from_json
    // reads them back with stoul.
    for (const auto& [id, scope] : command_scopes) scopes[std::to_string(id)] = scope_to_json(scope);
    out["commandScopes"] = std::move(scopes);
    auto globals = nlohmann::json::object();
    for (const auto& [facility, scope] : global_scopes) globals[facility] = scope_to_json(scope);
    out["globalScopes"] = std::move(globals);
    return out;
}

// All four sections must be present, if only as empty objects: at() throws on a missing one, and
// the catch turns that into an error result.
Result<AccessTable> AccessTable::from_json(const nlohmann::json& json) {
    try {
        AccessTable table;
        auto allowed = grants_from_json(json.at("allowed"));
        if (!allowed) return allowed.error();
        auto denied = grants_from_json(json.at("denied"));
        if (!denied) return denied.error();
        table.allowed = std::move(*allowed);
        table.denied = std::move(*denied);
        for (const auto& [id, scope] : json.at("commandScopes").items())
            table.command_scopes[std::stoul(id)] = scope_from_json(scope);
        for (const auto& [facility, scope] : json.at("globalScopes").items())
            table.global_scopes[facility] = scope_from_json(scope);
        return table;
    } catch (const std::exception& e) {
        return make_error("malformed_access_table", e.what());
    }
}

}  // namespace shell
