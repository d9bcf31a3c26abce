/*
 * Checks how an application's configuration document becomes a typed configuration, and how a
 * broken one is reported. One test reads a complete fixture from disk with read_config, while the
 * others give parse_config the text and the folder it is taken to lie in. Both return either the
 * configuration or an error with a message. Relative paths are resolved against the document's
 * folder.
 */
#include "shell/codegen/config.hpp"

#include <gtest/gtest.h>

namespace shell::codegen {
namespace {

TEST(ContextConfigReading, ReadsEverySettingOfTheFixture) {
    const auto config = read_config(std::filesystem::path(TEST_FIXTURES_DIR) / "context_app/app.conf.json");
    // Stops here with the reader's own message, since every line below goes through the value.
    ASSERT_TRUE(config.has_value()) << config.error().message;
    const auto base = std::filesystem::path(TEST_FIXTURES_DIR) / "context_app";
    EXPECT_EQ(config->product_name, "Fixture App");
    EXPECT_EQ(config->version, "2.1.0-rc.1+build.5");
    // The document's version also carries "+build.5", yet it equals one parsed without it: the
    // comparison leaves build metadata out, as semantic versioning does for precedence. That is
    // why the next line checks the build part by itself.
    EXPECT_EQ(config->semver, *SemVer::parse("2.1.0-rc.1"));
    // The metadata is split at its dots, so "build.5" gives two identifiers, and the 5 stays text.
    EXPECT_EQ(config->semver.build, (std::vector<std::string>{"build", "5"}));
    EXPECT_EQ(config->identifier, "org.example.fixture");
    EXPECT_EQ(config->package.short_name, "fixture-app");
    EXPECT_EQ(config->package.authors, (std::vector<std::string>{"Ana", "Ben"}));
    // The two escaped bytes are the UTF-8 form of a single letter. Together with the quotes and
    // the tab they show that JSON escapes are decoded and other bytes kept.
    EXPECT_EQ(config->package.description, "Peque\xC3\xB1o \"frontend\" de prueba\tcon tabulador");
    // Paths compare component by component as written, so the expected side is normalized in the
    // same way as the configuration's.
    EXPECT_EQ(config->frontend_dir, (base / "frontend").lexically_normal());
    EXPECT_TRUE(config->global_bridge);
    EXPECT_EQ(config->content_security_policy, "");
    EXPECT_FALSE(config->isolation_frame);
    EXPECT_TRUE(config->script_hashing);
    EXPECT_EQ(config->bundle_icons, (std::vector<std::string>{"icons/icon.ico"}));
    EXPECT_EQ(config->external_binaries, (std::vector<std::string>{"bin/helper"}));
    ASSERT_EQ(config->facilities.size(), 1u);
    EXPECT_EQ(config->facilities[0].name, "updater");
    // A facility's settings are kept as compact JSON text and not interpreted here, so the
    // comparison covers spacing and key order too.
    EXPECT_EQ(
        config->facilities[0].json,
        R"({"endpoints":["https://updates.example.org/latest.json"],"pubkey":"a2V5","windows":{"installMode":"passive"}})");
    EXPECT_EQ(config->resolve("icons/icon.ico"), (base / "icons/icon.ico").lexically_normal());
}

TEST(ContextConfigReading, FrontendDirIsRelativeToTheDocumentsFolder) {
    // The folder is joined as text: "/work/app/host" with "../src" becomes "/work/app/src". The
    // test sets up no such folder on disk, so the ".." has to be resolved from the path alone.
    const auto config = parse_config(
        R"({"productName":"P","version":"0.5.9","identifier":"i","build":{"frontendDir":"../src"}})",
        "/work/app/host");
    ASSERT_TRUE(config.has_value()) << config.error().message;
    EXPECT_EQ(config->frontend_dir, std::filesystem::path("/work/app/src"));
}

TEST(ContextConfigReading, RejectsBrokenDocumentsNamingTheProblem) {
    struct Case {
        const char* name;
        std::string_view json;
        std::string_view error_part;
    };
    // The errors name the setting by its path in the document, such as /build/frontendDir. The
    // version fails in three ways with two messages: "1.0" lacks its third number and "1.02.0" has
    // a leading zero, so neither is a semantic version, while the number 1 is refused earlier for
    // not being a string.
    const Case cases[] = {
        {"malformed", R"({"productName": "P",)", "malformed JSON"},
        {"not_an_object", R"(["P"])", "must be a JSON object"},
        {"no_version", R"({"productName":"P","identifier":"i","build":{"frontendDir":"f"}})",
         "/version is required"},
        {"version_not_semver",
         R"({"productName":"P","version":"1.0","identifier":"i","build":{"frontendDir":"f"}})",
         "not a semantic version"},
        {"version_leading_zero",
         R"({"productName":"P","version":"1.02.0","identifier":"i","build":{"frontendDir":"f"}})",
         "not a semantic version"},
        {"version_number", R"({"productName":"P","version":1,"identifier":"i","build":{"frontendDir":"f"}})",
         "/version must be a string"},
        {"no_frontend", R"({"productName":"P","version":"1.0.0","identifier":"i"})",
         "/build/frontendDir is required"},
        {"bridge_not_bool",
         R"({"productName":"P","version":"1.0.0","identifier":"i","build":{"frontendDir":"f"},"app":{"globalBridge":"yes"}})",
         "/app/globalBridge must be true or false"},
        {"icons_not_array",
         R"({"productName":"P","version":"1.0.0","identifier":"i","build":{"frontendDir":"f"},"bundle":{"icons":"a.ico"}})",
         "/bundle/icons must be an array"},
        {"facilities_not_object",
         R"({"productName":"P","version":"1.0.0","identifier":"i","build":{"frontendDir":"f"},"facilities":[]})",
         "/facilities must be an object"},
    };
    for (const auto& c : cases) {
        const auto config = parse_config(c.json, "/base");
        ASSERT_FALSE(config.has_value()) << c.name;
        // Looks for the telling part anywhere in the message, so the wording around it can change
        // without breaking the table.
        EXPECT_NE(config.error().message.find(c.error_part), std::string::npos)
            << c.name << ": " << config.error().message;
    }
}

}  // namespace
}  // namespace shell::codegen
