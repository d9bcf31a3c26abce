// The context generated at build time from fixtures/context_app (see tests/unit/CMakeLists.txt):
// what the application receives, read back through the generated code and the embedded streams.
#include <gtest/gtest.h>

#include "context_app_fixture.hpp"
#include "fixture_app_context.hpp"
#include "shell/codegen/file_io.hpp"

namespace shell {
namespace {

// Holds one context for the whole suite: it is made before the first test and released after the
// last. The tests share it, so they must only read it, since a change made by one would be seen by
// those that follow.
class GeneratedContext : public ::testing::Test {
protected:
    static void SetUpTestSuite() { context = std::make_unique<Context>(fixture_app::make_context()); }
    static void TearDownTestSuite() { context.reset(); }
    static std::unique_ptr<Context> context;
};
// A static data member that is not inline needs this definition outside the class. The pointer is
// null until SetUpTestSuite has run.
std::unique_ptr<Context> GeneratedContext::context;

TEST_F(GeneratedContext, CarriesTheConfiguration) {
    const AppConfig& c = context->config;
    EXPECT_EQ(c.product_name, "Fixture App");
    EXPECT_EQ(c.version, "2.1.0-rc.1+build.5");
    EXPECT_EQ(c.identifier, "org.example.fixture");
    EXPECT_TRUE(c.global_bridge);
    EXPECT_EQ(c.security.content_security_policy, "");
    EXPECT_FALSE(c.security.isolation_frame);
    ASSERT_EQ(c.bundle.icons.size(), 1u);
    EXPECT_EQ(c.bundle.icons[0], "icons/icon.ico");
    ASSERT_EQ(c.bundle.external_binaries.size(), 1u);
    EXPECT_EQ(c.bundle.external_binaries[0], "bin/helper");
    EXPECT_EQ(
        c.facility_settings("updater"),
        R"({"endpoints":["https://updates.example.org/latest.json"],"pubkey":"a2V5","windows":{"installMode":"passive"}})");
    // The fixture has settings for the updater alone, so this asks for a facility without any,
    // which must be answered and not fail.
    EXPECT_EQ(c.facility_settings("dialog"), "");

    const PackageInfo& p = context->package;
    // The package takes its name from the product name, while the short form is kept apart in
    // short_name.
    EXPECT_EQ(p.name, "Fixture App");
    EXPECT_EQ(p.version.to_string(), "2.1.0-rc.1+build.5");
    // The document's list of authors arrives as one text joined with a comma and a space: "Ana"
    // and "Ben" become "Ana, Ben".
    EXPECT_EQ(p.authors, "Ana, Ben");
    EXPECT_EQ(p.description, "Peque\xC3\xB1o \"frontend\" de prueba\tcon tabulador");
    EXPECT_EQ(p.short_name, "fixture-app");
}

TEST_F(GeneratedContext, WindowIconIsTheFirstIcoImage) {
    const WindowIcon& icon = context->default_window_icon;
    EXPECT_EQ(icon.width, 32u);
    EXPECT_EQ(icon.height, 32u);
    // 32 by 32 pixels of 4 bytes each give 4096. The pixel in column x of row y starts at (y * 32
    // + x) * 4 and its alpha is the fourth byte, so the centre's is at 528 * 4 + 3 = 2115.
    ASSERT_EQ(icon.rgba.size(), 4096u);
    EXPECT_EQ(icon.rgba[3], 0);                         // top-left corner is clear
    EXPECT_EQ(icon.rgba[(16 * 32 + 16) * 4 + 3], 255);  // the centre is opaque
}

TEST_F(GeneratedContext, EmbedsEveryAssetInWalkOrderAsWindow22Streams) {
    const auto& expected = testing::kContextAppAssets;
    const auto entries = context->assets.entries();
    // Checked before the loop so that both lists can share one index, and so that an extra asset
    // fails the test as well as a lacking one.
    ASSERT_EQ(entries.size(), std::size(expected));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].key, expected[i].first);
        EXPECT_EQ(brotli_window_bits(entries[i].data), 22) << entries[i].key;
        // The entry holds the compressed stream while get() returns the decoded bytes, which must
        // equal the source file exactly. value() throws if that file cannot be read, so a missing
        // fixture cannot pass for an empty asset.
        EXPECT_EQ(context->assets.get(expected[i].first), codegen::read_file(expected[i].second).value())
            << entries[i].key;
    }
    EXPECT_FALSE(context->assets.contains("/.hidden.js"));
}

TEST_F(GeneratedContext, ScriptHashesCoverTheScriptsInWalkOrder) {
    const auto& expected = testing::kContextAppScriptHashes;
    ASSERT_EQ(context->script_hashes.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(context->script_hashes[i].kind, HashKind::Script);
        EXPECT_EQ(context->script_hashes[i].value, expected[i]);
        // A SHA-256 digest has 32 bytes, which take 44 characters in base64. With the 7 of
        // "sha256-" and the two quotes that makes 53.
        EXPECT_EQ(context->script_hashes[i].value.size(), 53u);
    }
}

TEST_F(GeneratedContext, ServesRequestsFromTheEmbeddedTable) {
    struct Case {
        std::string_view request;
        std::string_view key;
        std::string_view mime;
    };
    // The rows show the steps from request to key: an exact path is used as it is, "/about" gains
    // ".html", a folder with or without its final slash gives its index.html, and %2F is decoded
    // before the lookup. Whatever matches nothing falls back to /index.html, so a request for an
    // absent file still resolves.
    const Case cases[] = {
        {"/", "/index.html", "text/html"},
        {"/viewer", "/viewer/index.html", "text/html"},
        {"/viewer/", "/viewer/index.html", "text/html"},
        {"/about", "/about.html", "text/html"},
        {"/docs/", "/docs/index.html", "text/html"},
        {"/viewer/viewer.mjs", "/viewer/viewer.mjs", "text/javascript"},
        {"/viewer/wasm/engine.wasm", "/viewer/wasm/engine.wasm", "application/wasm"},
        {"/assets%2Flogo.png", "/assets/logo.png", "image/png"},
        {"/not-there.js", "/index.html", "text/html"},
        {"/.hidden.js", "/index.html", "text/html"},
    };
    for (const auto& c : cases) {
        const auto resolved = resolve_asset(context->assets, c.request);
        ASSERT_TRUE(resolved.has_value()) << c.request;
        EXPECT_EQ(resolved->key, c.key) << c.request;
        // The type is derived from the request and the bytes together. "/not-there.js" ends like a
        // script but receives the index page, so it must be announced as text/html, which the path
        // alone would get wrong.
        EXPECT_EQ(mime_type_for(c.request, resolved->bytes), c.mime) << c.request;
    }
}

}  // namespace
}  // namespace shell
