// The application's capability resolved against the shell's real permission definitions: the
// granted commands and nothing else.
#include "shell/permissions.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace {

// A file that cannot be opened is recorded as a failure with its path, but EXPECT does not leave
// the function, so the parser still runs on the bad stream and throws on the empty input.
nlohmann::json read_json(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    return nlohmann::json::parse(in);
}

// Takes the same steps for each test that needs the product's table: definition files become
// permission sets, the host's capability file becomes a capability, and the resolver joins them.
shell::AccessTable resolve_product_table() {
    const std::string shell_dir = SHELL_SOURCE_DIR;
    std::vector<shell::PermissionSet> sets;
    // The list has to hold a set for each prefix the capability refers to, because resolution
    // fails on a reference to a set it was not given, as the `other:default` case of the last test
    // shows.
    for (const char* file :
         {"/permissions/core.json", "/permissions/core-app.json", "/facilities/opener/commands.json",
          "/facilities/dialog/commands.json", "/facilities/process/commands.json",
          "/facilities/child_process/commands.json", "/facilities/updater/commands.json",
          "/facilities/blob_cache/commands.json", "/facilities/granted_files/commands.json"}) {
        auto set = shell::PermissionSet::from_json(read_json(shell_dir + file));
        EXPECT_TRUE(set) << file << ": " << set.error().message;
        sets.push_back(std::move(*set));
    }
    auto cap = shell::Capability::from_json(read_json(HOST_CAPABILITY_FILE));
    EXPECT_TRUE(cap);
    auto table = shell::resolve_capabilities(sets, {*cap});
    EXPECT_TRUE(table) << table.error().message;
    return *table;
}

// The set comparison works both ways: a command that loses its grant and one that gains it both
// fail, so a change to the capability has to be repeated in the expected list.
TEST(ProductCapability, GrantsExactlyTheIntendedCommandsOncEachToWindowMainLocally) {
    const auto table = resolve_product_table();
    std::set<std::string> granted;
    for (const auto& [key, grants] : table.allowed) {
        granted.insert(key);
        // ASSERT stops the test here because the next lines index `grants[0]`, which an empty list
        // would not have.
        ASSERT_EQ(grants.size(), 1u) << key;
        EXPECT_TRUE(grants[0].local) << key;
        EXPECT_EQ(grants[0].windows, std::vector<std::string>{"main"}) << key;
        EXPECT_TRUE(grants[0].webviews.empty()) << key;
    }
    const std::set<std::string> expected{
        "core:app:name",         "core:app:version",   "core:app:identifier",
        "opener:open_url",       "opener:reveal_item", "updater:check",
        "updater:download",      "updater:install",    "updater:download_and_install",
        "updater:close",         "process:restart",    "child-process:execute",
        "blob-cache:get",        "blob-cache:put",     "blob-cache:clear",
        "granted-files:pending", "granted-files:read",
    };
    EXPECT_EQ(granted, expected);
    // With no deny entries in the table, the refusals tested next come from the lack of a grant,
    // not from a rule that forbids the command.
    EXPECT_TRUE(table.denied.empty());
}

TEST(ProductCapability, RefusesWhatItDoesNotGrantFromEveryPage) {
    const auto table = resolve_product_table();
    // The caller is a page of the application itself in window `main`, the window the grants name,
    // so a refusal below is due to the command and not to who asks.
    const shell::CallerInfo shell_page{"app://localhost", "main", "app://localhost/index.html", ""};
    for (const char* command :
         {"dialog:message", "dialog:open", "dialog:save", "process:exit", "opener:open_path",
          "child-process:spawn", "child-process:kill", "child-process:stdin_write", "child-process:open"}) {
        std::string key = command;
        // The key is cut at its first colon: `child-process:stdin_write` is checked as
        // `child-process` and `stdin_write`.
        auto colon = key.find(':');
        EXPECT_FALSE(shell::check_access(table, key.substr(0, colon), key.substr(colon + 1), shell_page,
                                         "app://localhost")
                         .allowed)
            << command;
    }
}

TEST(ProductCapability, ScopesTheSidecarAndTheOpener) {
    const auto table = resolve_product_table();
    const auto& execute = table.allowed.at("child-process:execute").front();
    // The grant holds an optional key into `command_scopes` rather than the scope itself, so it
    // must be present before the lookup dereferences it.
    ASSERT_TRUE(execute.command_scope);
    const auto& scope = table.command_scopes.at(*execute.command_scope);
    // JSON arrays compare element by element, so one more permitted program would fail here as
    // surely as a missing one.
    EXPECT_EQ(scope.allow, nlohmann::json::parse(R"([{"name": "binaries/ifc-sidecar", "sidecar": true}])"));
    EXPECT_TRUE(scope.deny.empty());
    EXPECT_EQ(table.global_scopes.at("opener").allow,
              nlohmann::json::parse(
                  R"([{"url":"mailto:*"},{"url":"tel:*"},{"url":"http://*"},{"url":"https://*"}])"));
    // The opener's scope is global, shared by its commands, while the sidecar's hangs on `execute`
    // alone and must not appear here.
    EXPECT_EQ(table.global_scopes.size(), 1u);
}

TEST(PermissionResolution, RejectsBrokenDefinitionsAndReferences) {
    // `allow-run` has no entry under `permissions`, yet it can be referred to because `run` is in
    // the command list. The two loop permissions include each other, and `loop-b` also leads to
    // `allow-run`.
    auto set = shell::PermissionSet::from_json(nlohmann::json::parse(
        R"({"name": "demo", "commands": ["run"], "default": ["allow-run"],
            "permissions": {"loop-a": {"includes": ["loop-b"]}, "loop-b": {"includes": ["loop-a", "allow-run"]}}})"));
    ASSERT_TRUE(set);
    auto cap = [](const char* permission) {
        return *shell::Capability::from_json(
            nlohmann::json{{"identifier", "c"}, {"windows", {"main"}}, {"permissions", {permission}}});
    };
    EXPECT_TRUE(shell::resolve_capabilities({*set}, {cap("demo:loop-a")}));  // a cycle ends, granting run
    // The set `demo` is known here but has no command `walk`; in the next check the set itself is
    // unknown. Both fail at resolution.
    EXPECT_FALSE(shell::resolve_capabilities({*set}, {cap("demo:allow-walk")}));
    EXPECT_FALSE(shell::resolve_capabilities({*set}, {cap("other:default")}));
    // A permission that allows a command outside the set's own list is refused while the set is
    // read, before any capability is involved.
    EXPECT_FALSE(shell::PermissionSet::from_json(nlohmann::json::parse(
        R"({"name": "demo", "commands": ["run"], "permissions": {"x": {"allow": ["fly"]}}})")));
    EXPECT_FALSE(
        shell::Capability::from_json(nlohmann::json::parse(R"({"identifier": "c", "permissions": []})")));
}

}  // namespace
