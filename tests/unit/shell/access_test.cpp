// Access decisions for bridge calls: which (command × caller origin × window) gets through.
#include "shell/access.hpp"

#include <gtest/gtest.h>

namespace {

// Builds access tables in memory and asks the shell whether a caller may run a facility's command.
// Each table pairs grants, keyed as "facility:command", with argument scopes that a permitted call
// carries along. The tests take the decision from local origins to remote ones, then send a table
// through JSON and decide with the restored copy. The glob matcher is tested by itself at the end.
// This origin goes into each check as the one that counts as local.
constexpr std::string_view kAssetOrigin = "app://localhost";

// The shared starting table: two local grants for window "main", one with a command scope and one
// without. Several tests rely on that difference, and on "updater" being the sole facility with a
// global scope.
shell::AccessTable table_granting_check_to_main() {
    shell::AccessTable table;
    table.allowed["updater:check"] = {shell::Grant{true, {}, {"main"}, {}, std::nullopt}};
    // The trailing 1 is the key into command_scopes below. If the two numbers drift apart, the
    // execute call loses its link to the sidecar entry.
    table.allowed["child-process:execute"] = {shell::Grant{true, {}, {"main"}, {}, 1}};
    table.command_scopes[1].allow =
        nlohmann::json::array({{{"name", "binaries/ifc-sidecar"}, {"sidecar", true}}});
    table.global_scopes["updater"].allow = nlohmann::json::array({{{"url", "https://*"}}});
    return table;
}

TEST(AccessCheck, OnlyTheAssetOriginInItsWindowIsLocal) {
    const auto table = table_granting_check_to_main();
    struct Case {
        const char* origin;
        const char* window;
        bool allowed;
    } cases[] = {
        {"app://localhost", "main", true},
        {"http://127.0.0.1:47821", "main", false},  // the local engine's page in the tool frame
        {"https://quenda.tools.tarvela.com", "main", false},
        {"app://localhost.evil", "main", false},  // the asset host as a prefix of a longer host
        {"app://localhost:8080", "main", false},  // another port
        {"app://otherhost", "main", false},       // same scheme, another host
        {"ipc://localhost", "main", false},
        {"", "main", false},
        {"null", "main", false},
        {"app://localhost", "settings", false},  // another window label
        {"app://localhost", "", false},
    };
    for (const auto& c : cases) {
        // Document address and webview label are left empty, so the outcome rests on origin and
        // window alone.
        auto decision =
            shell::check_access(table, "updater", "check", {c.origin, c.window, "", ""}, kAssetOrigin);
        EXPECT_EQ(decision.allowed, c.allowed) << c.origin << " / " << c.window;
        if (!c.allowed) {
            // A refusal has to name the command and give the reason, so a caller can tell an
            // access refusal from a failure of the command itself.
            EXPECT_NE(decision.refusal.find("updater:check"), std::string::npos);
            EXPECT_NE(decision.refusal.find("access-control set does not allow"), std::string::npos);
        }
    }
}

TEST(AccessCheck, UnknownCommandsAndDeniedGrantsAreRefused) {
    auto table = table_granting_check_to_main();
    const shell::CallerInfo caller{"app://localhost", "main", "app://localhost/index.html", ""};
    // Neither "updater:install" nor "process:exit" has an entry in the table. Having a grant for
    // another command of the same facility does not help.
    EXPECT_FALSE(shell::check_access(table, "updater", "install", caller, kAssetOrigin).allowed);
    EXPECT_FALSE(shell::check_access(table, "process", "exit", caller, kAssetOrigin).allowed);
    // The grant for "main" stays in the allowed map, so this shows that a matching denial wins
    // over it.
    table.denied["updater:check"] = {shell::Grant{true, {}, {"*"}, {}, std::nullopt}};
    EXPECT_FALSE(shell::check_access(table, "updater", "check", caller, kAssetOrigin).allowed);
}

TEST(AccessCheck, ScopesTravelWithTheAllowedCall) {
    const auto table = table_granting_check_to_main();
    const shell::CallerInfo caller{"app://localhost", "main", "", ""};
    auto execute = shell::check_access(table, "child-process", "execute", caller, kAssetOrigin);
    ASSERT_TRUE(execute.allowed);
    // Stops the test here on a null scope, since the next line dereferences it.
    ASSERT_NE(execute.command_scope, nullptr);
    EXPECT_EQ(execute.command_scope->allow[0]["name"], "binaries/ifc-sidecar");
    // Global scopes are looked up by facility, and "child-process" has none.
    EXPECT_EQ(execute.global_scope, nullptr);
    auto check = shell::check_access(table, "updater", "check", caller, kAssetOrigin);
    ASSERT_NE(check.global_scope, nullptr);
    // The grant for check holds no scope number, so no command scope comes back even though the
    // table has one under 1.
    EXPECT_EQ(check.command_scope, nullptr);
}

// A remote grant is matched on the origin the web engine sets, never on the document's address
// (the Referer), which the page can change at will.
TEST(AccessCheck, RemoteGrantsMatchTheCallersOriginNotItsAddress) {
    shell::AccessTable table;
    table.allowed["updater:check"] = {
        shell::Grant{false, "https://*.example.org/*", {"main"}, {}, std::nullopt}};
    table.allowed["updater:download"] = {shell::Grant{false, "*", {"main"}, {}, std::nullopt}};
    table.allowed["updater:install"] = {
        shell::Grant{false, "https://a.example.org/tools/*", {"main"}, {}, std::nullopt}};
    const struct {
        const char* command;
        const char* origin;
        const char* url;
        bool allowed;
    } cases[] = {
        {"check", "https://a.example.org", "https://a.example.org/page", true},
        {"check", "https://a.example.org", "", true},  // a page that sends no Referer
        {"check", "https://a.example.org", "https://elsewhere.invalid/", true},
        {"check", "https://a.example.com", "https://a.example.org/page", false},  // a forged address
        {"check", "https://a.example.org.evil.invalid", "https://a.example.org/", false},
        {"check", "app://localhost", "app://localhost/index.html", false},  // a remote grant is not local
        {"download", "null", "https://a.example.org/page", false},          // an opaque origin is nobody's
        {"download", "https://b.example.org", "", true},
        {"install", "https://a.example.org", "https://a.example.org/tools/x", false},  // paths cannot be told
    };
    for (const auto& c : cases) {
        const shell::CallerInfo caller{c.origin, "main", c.url, ""};
        EXPECT_EQ(shell::check_access(table, "updater", c.command, caller, kAssetOrigin).allowed, c.allowed)
            << c.command << " from " << c.origin << " at " << c.url;
    }
}

// The table travels from the build step to the executable in its JSON form, so every kind of
// grant must come back field for field, not merely re-serialise to the same text.
TEST(AccessTable, SurvivesItsJsonForm) {
    auto table = table_granting_check_to_main();
    // Gives the command a second grant beside the local one, so the round trip also covers a list
    // with several entries and a window pattern.
    table.allowed["updater:check"].push_back(
        shell::Grant{false, "https://*.example.org/*", {"main", "tool-*"}, {}, std::nullopt});
    // The fourth field limits the webview label as well as the window.
    table.allowed["process:restart"] = {
        shell::Grant{true, {}, {"main"}, {"viewer", "shell-?"}, std::nullopt}};
    table.denied["child-process:execute"] = {shell::Grant{true, {}, {"*"}, {"tool"}, 1}};
    table.command_scopes[1].deny = nlohmann::json::array({{{"name", "binaries/other"}}});
    table.global_scopes["updater"].deny = nlohmann::json::array({{{"url", "https://*.invalid/*"}}});

    auto back = shell::AccessTable::from_json(table.to_json());
    // Must stop the test on failure, because everything after it dereferences the result.
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(back->allowed, table.allowed);
    EXPECT_EQ(back->denied, table.denied);
    const auto same_scope = [](const shell::Scope& a, const shell::Scope& b) {
        return a.allow == b.allow && a.deny == b.deny;
    };
    // One entry in total plus a successful lookup of the known key shows that no scope was lost,
    // added or filed under another key.
    ASSERT_EQ(back->command_scopes.size(), 1u);
    EXPECT_TRUE(same_scope(back->command_scopes.at(1), table.command_scopes.at(1)));
    ASSERT_EQ(back->global_scopes.size(), 1u);
    EXPECT_TRUE(same_scope(back->global_scopes.at("updater"), table.global_scopes.at("updater")));
    // And the restored table decides as the original does.
    const shell::CallerInfo remote{"https://a.example.org", "tool-1", "https://a.example.org/p", ""};
    // Only the added remote grant can admit this caller: the first grant is local and limited to
    // "main", while "tool-1" fits "tool-*".
    EXPECT_TRUE(shell::check_access(*back, "updater", "check", remote, kAssetOrigin).allowed);
    // Varies just the webview label, with origin and window held at values the grant accepts. So
    // "shell-1" passes through "shell-?", and "tool" is refused on its label alone.
    const auto restart_from = [&](const char* webview) {
        return shell::check_access(*back, "process", "restart", {"app://localhost", "main", "", webview},
                                   kAssetOrigin)
            .allowed;
    };
    EXPECT_TRUE(restart_from("shell-1"));
    EXPECT_FALSE(restart_from("tool"));

    // Valid JSON of the wrong shape must come back as an error result, not as an empty table or an
    // exception.
    EXPECT_FALSE(shell::AccessTable::from_json(nlohmann::json::parse(R"({"allowed": 3})")));
}

// A pattern has to cover the whole text, so "main" does not match "main2". A star may take nothing
// or run across dots, while a question mark takes exactly one character. For "a*b*c" on "aXbYbZc",
// the stars can take "X" and "YbZ", leaving the final "c"; "aXbYZ" has no "c" to end on.
TEST(Glob, MatchesLiteralsStarsAndQuestionMarks) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    } cases[] = {
        {"main", "main", true},
        {"main", "main2", false},
        {"m*", "main", true},
        {"*", "", true},
        {"https://*", "https://x", true},
        {"https://*", "http://x", false},
        {"ma?n", "main", true},
        {"ma?n", "man", false},
        {"*.org/*", "a.b.org/c", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYZ", false},
        {"", "", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shell::glob_match(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
}

}  // namespace
