/*
 * Tests two checks driven by JSON allow and deny lists. url_in_scope matches an address against
 * url patterns, and sidecar_allowed_by matches a program name and returns the sidecar's name
 * without its folder. For both, a null scope allows nothing and a deny entry overrides an allow
 * entry.
 */
#include "opener/url_scope.hpp"

#include <gtest/gtest.h>

namespace {

TEST(OpenerScope, OpensOnlyWebMailAndTelephoneAddresses) {
    shell::Scope scope;
    scope.allow = nlohmann::json::parse(
        R"([{"url":"mailto:*"},{"url":"tel:*"},{"url":"http://*"},{"url":"https://*"}])");
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://quenda.tools.tarvela.com/", true},
        {"http://127.0.0.1:47821/quenda/", true},
        {"mailto:soporte@tarvela.com", true},
        {"tel:+34900000000", true},
        {"file:///etc/passwd", false},
        {"/etc/passwd", false},
        {"javascript:alert(1)", false},
        {"app://localhost/index.html", false},
        {"smb://server/share", false},
        {"HTTPS://example.org", false},  // the patterns are exact; browsers give lower-case schemes
        {"https://example.org/a b", false},
        {"https://example.org/\n--flag", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(shell::facilities::url_in_scope(&scope, c.url), c.allowed) << c.url;
    EXPECT_FALSE(shell::facilities::url_in_scope(nullptr, "https://example.org"));
    scope.deny = nlohmann::json::parse(R"([{"url":"https://blocked.example.org/*"}])");
    EXPECT_FALSE(shell::facilities::url_in_scope(&scope, "https://blocked.example.org/x"));
}

}  // namespace

#include "child_process/child_process_facility.hpp"

namespace {

TEST(ChildProcessScope, ExecuteRunsOnlyTheScopedSidecar) {
    shell::Scope scope;
    // The helper is listed, but with sidecar false, so it is refused below.
    scope.allow = nlohmann::json::parse(R"([{"name": "binaries/ifc-sidecar", "sidecar": true},
                                            {"name": "binaries/helper", "sidecar": false}])");
    using shell::facilities::sidecar_allowed_by;
    EXPECT_EQ(sidecar_allowed_by(&scope, "binaries/ifc-sidecar"), "ifc-sidecar");
    // Names must match exactly: a trailing space, a missing folder or a leading ../ is enough for
    // refusal.
    for (const char* program : {"binaries/helper", "ifc-sidecar", "/bin/sh", "binaries/ifc-sidecar ", "",
                                "../binaries/ifc-sidecar"})
        EXPECT_EQ(sidecar_allowed_by(&scope, program), std::nullopt) << program;
    EXPECT_EQ(sidecar_allowed_by(nullptr, "binaries/ifc-sidecar"), std::nullopt);
    scope.deny = nlohmann::json::parse(R"([{"name": "binaries/ifc-sidecar"}])");
    EXPECT_EQ(sidecar_allowed_by(&scope, "binaries/ifc-sidecar"), std::nullopt);
}

}  // namespace
