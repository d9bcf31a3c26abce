/*
 * Reads permission sets and capabilities from JSON and flattens them into the table of who may
 * call which command. PermissionSet::from_json generates an allow and a deny permission for each
 * command and adds the written ones. Capability::from_json reads which windows and origins receive
 * which permissions. resolve_capabilities then follows each reference through its includes and
 * records grants, denials and scopes. Bad definitions come back as a malformed_permissions error.
 */
#include "shell/permissions.hpp"

#include <algorithm>
#include <set>

namespace shell {

namespace {

Error malformed(const std::string& what) {
    return make_error("malformed_permissions", what);
}

// A missing key gives an empty list; a value of another type throws, which the from_json callers
// turn into an error.
std::vector<std::string> strings(const nlohmann::json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end()) return {};
    return it->get<std::vector<std::string>>();
}

// An allow or deny that is not an array is passed over, leaving that side empty.
Scope scope_of(const nlohmann::json& json) {
    Scope scope;
    if (auto it = json.find("allow"); it != json.end() && it->is_array()) scope.allow = *it;
    if (auto it = json.find("deny"); it != json.end() && it->is_array()) scope.deny = *it;
    return scope;
}

bool has_scope(const Scope& s) {
    return !s.allow.empty() || !s.deny.empty();
}

}  // namespace

Result<PermissionSet> PermissionSet::from_json(const nlohmann::json& json) {
    try {
        PermissionSet set;
        set.name = json.at("name").get<std::string>();
        // A command is a name, or a command table's entry whose "default" puts its allow
        // permission into the default set.
        std::vector<std::string> defaults;
        for (const auto& entry : json.value("commands", nlohmann::json::array())) {
            const bool object = entry.is_object();
            const auto command = object ? entry.at("name").get<std::string>() : entry.get<std::string>();
            // Only the permission's name takes dashes: read_file yields "allow-read-file" and
            // "deny-read-file", while their lists keep "read_file" for matching.
            std::string dashed = command;
            std::replace(dashed.begin(), dashed.end(), '_', '-');
            set.commands.push_back(command);
            set.permissions["allow-" + dashed] =
                Permission{"Allows the " + command + " command.", {command}, {}, {}, {}};
            set.permissions["deny-" + dashed] =
                Permission{"Denies the " + command + " command.", {}, {command}, {}, {}};
            if (object && entry.value("default", false)) defaults.push_back("allow-" + dashed);
        }
        if (auto extra = json.find("default"); extra != json.end())
            for (auto& name : extra->get<std::vector<std::string>>()) defaults.push_back(std::move(name));
        // A "default" key with an empty list still creates the permission, so a reference to it
        // resolves and grants nothing.
        if (!defaults.empty() || json.contains("default"))
            set.permissions["default"] =
                Permission{"Default permissions of " + set.name, {}, {}, std::move(defaults), {}};
        if (auto extra = json.find("permissions"); extra != json.end()) {
            for (const auto& [name, p] : extra->items()) {
                Permission permission{p.value("description", std::string()), strings(p, "allow"),
                                      strings(p, "deny"), strings(p, "includes"),
                                      p.contains("scope") ? scope_of(p.at("scope")) : Scope{}};
                // emplace refuses names already present, so a written permission cannot replace a
                // generated "allow-", "deny-" or "default" one.
                if (!set.permissions.emplace(name, std::move(permission)).second)
                    return malformed("permission " + set.name + ":" + name + " is defined twice");
            }
        }
        // Only allow and deny are checked here; names in includes are looked up later, when a
        // capability is resolved.
        for (const auto& [name, p] : set.permissions)
            for (const auto* list : {&p.allow, &p.deny})
                for (const auto& command : *list)
                    if (std::find(set.commands.begin(), set.commands.end(), command) == set.commands.end())
                        return malformed("permission " + set.name + ":" + name + " names unknown command " +
                                         command);
        return set;
    } catch (const std::exception& e) {
        return malformed(std::string("permission definitions: ") + e.what());
    }
}

Result<Capability> Capability::from_json(const nlohmann::json& json) {
    try {
        Capability cap;
        cap.identifier = json.at("identifier").get<std::string>();
        cap.windows = strings(json, "windows");
        cap.webviews = strings(json, "webviews");
        // Local pages are included unless the capability says false; remote ones need their URLs
        // listed.
        cap.local = json.value("local", true);
        cap.remote_urls = strings(json, "remote");
        if (cap.windows.empty()) return malformed("capability " + cap.identifier + " names no window");
        for (const auto& entry : json.at("permissions")) {
            if (entry.is_string()) {
                cap.permissions.push_back({entry.get<std::string>(), std::nullopt});
            } else {
                cap.permissions.push_back({entry.at("identifier").get<std::string>(), scope_of(entry)});
            }
        }
        return cap;
    } catch (const std::exception& e) {
        return malformed(std::string("capability: ") + e.what());
    }
}

namespace {

// Both pointers lead into the caller's permission sets, which must stay unchanged while leaves are
// in use.
struct Leaf {
    const PermissionSet* set;
    const Permission* permission;
};

class Resolver {
public:
    explicit Resolver(const std::vector<PermissionSet>& sets) {
        // If two sets share a name, the later one takes the place of the earlier.
        for (const auto& set : sets) sets_[set.name] = &set;
    }

    // Expands a reference through "includes" (default sets) down to permissions with effects.
    Result<void> expand(const std::string& identifier, const PermissionSet* context, std::vector<Leaf>& out,
                        std::set<std::string>& seen) const {
        // Split at the last colon, since set names may hold colons themselves:
        // "core:app:allow-name" is permission "allow-name" of set "core:app".
        const auto split = identifier.rfind(':');
        const PermissionSet* set = context;
        std::string name = identifier;
        if (split != std::string::npos) {
            auto it = sets_.find(identifier.substr(0, split));
            if (it == sets_.end()) return malformed("unknown permission set in " + identifier);
            set = it->second;
            name = identifier.substr(split + 1);
        }
        // A name without a colon belongs to the set that includes it. A capability's reference has
        // no such set and must be written in full.
        if (!set) return malformed("permission " + identifier + " names no set");
        const std::string full = set->name + ":" + name;
        if (!seen.insert(full).second) return {};  // included twice or a cycle: nothing new
        auto p = set->permissions.find(name);
        if (p == set->permissions.end()) return malformed("unknown permission " + full);
        // The permission is recorded before its includes, so one that has both its own effects and
        // includes contributes both.
        out.push_back({set, &p->second});
        for (const auto& included : p->second.includes)
            if (auto done = expand(included, set, out, seen); !done) return done;
        return {};
    }

private:
    std::map<std::string, const PermissionSet*> sets_;
};

// Gives one grant for local pages, if allowed, and one per remote URL. A local capability with two
// URLs gives three, all with the same windows, webviews and scope.
std::vector<Grant> grants_for(const Capability& cap, std::optional<std::size_t> scope) {
    std::vector<Grant> grants;
    if (cap.local) grants.push_back(Grant{true, {}, cap.windows, cap.webviews, scope});
    for (const auto& url : cap.remote_urls)
        grants.push_back(Grant{false, url, cap.windows, cap.webviews, scope});
    return grants;
}

// A command granted twice by the same capability keeps one grant.
void add_grants(std::vector<Grant>& list, const std::vector<Grant>& grants) {
    for (const auto& grant : grants)
        if (std::find(list.begin(), list.end(), grant) == list.end()) list.push_back(grant);
}

void append(Scope& into, const Scope& from) {
    for (const auto& a : from.allow) into.allow.push_back(a);
    for (const auto& d : from.deny) into.deny.push_back(d);
}

}  // namespace

// The first reference that cannot be resolved ends the whole call with its error, so no partial
// table is returned.
Result<AccessTable> resolve_capabilities(const std::vector<PermissionSet>& sets,
                                         const std::vector<Capability>& capabilities) {
    Resolver resolver(sets);
    AccessTable table;
    std::size_t next_scope = 1;
    for (const auto& cap : capabilities) {
        for (const auto& ref : cap.permissions) {
            std::vector<Leaf> leaves;
            // Fresh for each reference, so a permission named twice with different scopes is
            // expanded both times.
            std::set<std::string> seen;
            if (auto done = resolver.expand(ref.identifier, nullptr, leaves, seen); !done)
                return done.error();
            std::optional<std::size_t> scope_id;
            // An entry written as an object but without allow or deny items gets no scope id, just
            // like a plain string.
            if (ref.scope && has_scope(*ref.scope)) {
                scope_id = next_scope++;
                table.command_scopes[*scope_id] = *ref.scope;
            }
            // The reference's scope id goes to the allowed commands of each leaf, included ones
            // too.
            for (const auto& leaf : leaves) {
                for (const auto& command : leaf.permission->allow)
                    add_grants(table.allowed[command_key(leaf.set->name, command)],
                               grants_for(cap, scope_id));
                // Denials carry no scope id, so they are recorded the same way whatever scope the
                // reference has.
                for (const auto& command : leaf.permission->deny)
                    add_grants(table.denied[command_key(leaf.set->name, command)],
                               grants_for(cap, std::nullopt));
                // A permission's own scope is gathered under the set's name, joined with those of
                // other permissions, and is not tied to one command.
                if (has_scope(leaf.permission->scope))
                    append(table.global_scopes[leaf.set->name], leaf.permission->scope);
            }
        }
    }
    return table;
}

}  // namespace shell
