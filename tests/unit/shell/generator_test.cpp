/*
 * Tests the generator at two levels. build_context_model turns a parsed config and overlays into a
 * model of compressed assets, script hashes and the window icon. generate_context does a whole run
 * from the config path and writes a header, a source and a folder of asset streams. Runs into the
 * same output folder share state: streams of unchanged files are reused, which the compressed
 * count in the report makes visible.
 */
#include "shell/codegen/generator.hpp"

#include <gtest/gtest.h>

#include "context_app_fixture.hpp"
#include "shell/codegen/file_io.hpp"
#include "temp_dir.hpp"

namespace shell::codegen {
namespace {

namespace fs = std::filesystem;

const fs::path& kFixture = testing::kContextApp;

// An unreadable file gives a marker text instead of an exception, so a search for expected content
// fails in the test that made it.
std::string text_of(const fs::path& file) {
    const auto bytes = read_file(file);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<unreadable>");
}

// The fixture frontend with the "viewer" folder mounted at /viewer, as the application's
// build mounts the built viewer.
TEST(ContextGenerator, WalksCompressesAndHashesTheFixtureFrontend) {
    const testing::TempDir out;
    const auto config = read_config(kFixture / "app.conf.json");
    ASSERT_TRUE(config.has_value()) << config.error().message;
    const Overlay overlays[] = {{"/viewer", kFixture / "viewer"}};
    GeneratorReport report;
    const auto model =
        build_context_model(*config, overlays, out.path() / "streams", CompressionPolicy{}, 2, report);
    ASSERT_TRUE(model.has_value()) << model.error().message;

    const auto& expected = testing::kContextAppAssets;
    // The loop indexes both lists together, so differing lengths must end the test here.
    ASSERT_EQ(model->assets.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& asset = model->assets[i];
        EXPECT_EQ(asset.key, expected[i].first);
        const auto stream = read_file(asset.stream_file);
        ASSERT_TRUE(stream.has_value()) << asset.key;
        // The window size is read back from the stream itself; 22 bits mean a window of about 4
        // MiB.
        EXPECT_EQ(brotli_window_bits(*stream), 22) << asset.key;
        // Comparing with the original file also proves that the stream belongs to this key and not
        // to a neighbour.
        EXPECT_EQ(brotli_decompress(*stream), read_file(expected[i].second).value()) << asset.key;
    }
    EXPECT_EQ(report.assets, std::size(expected));
    // The output folder is new, so there is no earlier stream to reuse and the count must equal
    // the number of assets.
    EXPECT_EQ(report.compressed, std::size(expected));

    // Scripts only, in walk order.
    EXPECT_EQ(model->script_hashes, (std::vector<std::string>(std::begin(testing::kContextAppScriptHashes),
                                                              std::end(testing::kContextAppScriptHashes))));
    EXPECT_EQ(model->window_icon.width, 32u);
    // 32 x 32 pixels of 4 bytes each make 4096 bytes.
    EXPECT_EQ(model->window_icon.rgba.size(), 4096u);
}

class GeneratorRuns : public ::testing::Test {
protected:
    // The failure test also calls this by hand before each row, so it must be repeatable: it
    // restores the files, the config and the options that a row may have changed. It does not
    // empty the output folder.
    void SetUp() override {
        dir.write("app/front/index.html", "<!doctype html>one");
        dir.write("app/front/app.js", "let a = 1;");
        dir.write("app/front/style.css", "p{}");
        // Without overwrite_existing, a repeated call would throw when the icon is already there.
        fs::copy_file(kFixture / "icons/icon.ico", dir.path() / "app/icon.ico",
                      fs::copy_options::overwrite_existing);
        // Paths in the config are relative to its own folder: "front" means app/front and
        // "icon.ico" means app/icon.ico.
        write_config(R"({"productName":"P","version":"1.0.0","identifier":"i",)"
                     R"("build":{"frontendDir":"front"},"bundle":{"icons":["icon.ico"]}})");
        options.config = dir.path() / "app/app.json";
        options.ns = "demo::ctx";
        options.out_dir = dir.path() / "out";
    }
    void write_config(std::string_view json) { dir.write("app/app.json", json); }

    testing::TempDir dir;
    GeneratorOptions options;
};

TEST_F(GeneratorRuns, WritesHeaderAndSourceNamedAfterTheNamespace) {
    const auto report = generate_context(options);
    ASSERT_TRUE(report.has_value()) << report.error().message;
    // The namespace separator becomes an underscore, so demo::ctx gives the stem demo_ctx for both
    // files and the assets folder.
    EXPECT_EQ(report->header, dir.path() / "out/demo_ctx_context.hpp");
    EXPECT_EQ(report->source, dir.path() / "out/demo_ctx_context.cpp");
    EXPECT_NE(text_of(report->header).find("namespace demo::ctx {\n\n"), std::string::npos);
    EXPECT_NE(text_of(report->header).find("shell::Context make_context();"), std::string::npos);

    const std::string source = text_of(report->source);
    // Each search starts where the previous key was found, so a key that stands only before that
    // point counts as missing. This checks the order as well as the presence.
    std::size_t at = 0;
    for (const auto* key : {"\"/app.js\"", "\"/index.html\"", "\"/style.css\""}) {
        const auto found = source.find(key, at);
        EXPECT_NE(found, std::string::npos) << key << " missing or out of walk order";
        at = found;
    }
    // One stream for each of the three frontend files; a default-constructed directory_iterator is
    // the end of the range.
    EXPECT_EQ(
        std::distance(fs::directory_iterator(dir.path() / "out/demo_ctx_assets"), fs::directory_iterator()),
        3);
}

TEST_F(GeneratorRuns, AnUnchangedRunRewritesNothingAndAChangeRecompressesOnlyThatFile) {
    const auto first = generate_context(options);
    ASSERT_TRUE(first.has_value()) << first.error().message;
    const auto source_time = fs::last_write_time(first->source);
    const std::string first_source = text_of(first->source);

    const auto again = generate_context(options);
    ASSERT_TRUE(again.has_value()) << again.error().message;
    EXPECT_EQ(again->compressed, 0u);
    // Writing identical text again would still move the time stamp and make a build tool recompile
    // the source, so the file must be left untouched.
    EXPECT_EQ(fs::last_write_time(again->source), source_time);

    // The new text has the same length as the old, so a comparison of file sizes alone would miss
    // the change.
    dir.write("app/front/app.js", "let a = 2;");
    const auto changed = generate_context(options);
    ASSERT_TRUE(changed.has_value()) << changed.error().message;
    EXPECT_EQ(changed->compressed, 1u);
    // The source names streams by content, so it changes with any asset and gets recompiled.
    EXPECT_NE(text_of(changed->source), first_source);
    // Streams are named by content, so the new app.js gets a new name. The count stays at three
    // only if the old stream is removed.
    EXPECT_EQ(
        std::distance(fs::directory_iterator(dir.path() / "out/demo_ctx_assets"), fs::directory_iterator()),
        3);
}

TEST_F(GeneratorRuns, FailsTheBuildWithAClearMessage) {
    struct Case {
        const char* name;
        std::string config;       // empty: keep the working one
        std::string_view remove;  // a file to delete first, relative to the app folder
        std::string_view ns;
        std::string_view error_part;
    };
    // The object is left open on purpose: a row appends the version, the build section and the
    // closing brace.
    const std::string head = R"({"productName":"P","identifier":"i","bundle":{"icons":["icon.ico"]},)";
    const Case cases[] = {
        {"version_not_semver", head + R"("version":"1.0","build":{"frontendDir":"front"}})", "", "demo",
         "is not a semantic version"},
        {"missing_frontend", head + R"("version":"1.0.0","build":{"frontendDir":"nowhere"}})", "", "demo",
         "does not exist"},
        {"malformed_json", R"({"productName": )", "", "demo", "malformed JSON"},
        {"missing_listed_icon",
         R"({"productName":"P","identifier":"i","version":"1.0.0","build":{"frontendDir":"front"},)"
         R"("bundle":{"icons":["32x32.png","icon.ico"]}})",
         "", "demo", "the bundle icon 32x32.png"},
        {"missing_ico", "", "icon.ico", "demo", "does not exist"},
        {"missing_index", "", "front/index.html", "demo", "has no index.html"},
        {"bad_namespace", "", "", "9demo", "not a C++ namespace"},
    };
    for (const auto& c : cases) {
        SetUp();  // a fresh, working application for every case
        // The row's changes must follow SetUp, which would otherwise put back the working config
        // and the deleted file.
        if (!c.config.empty()) write_config(c.config);
        if (!c.remove.empty()) fs::remove(dir.path() / "app" / c.remove);
        // SetUp resets the namespace to demo::ctx, so the row's own value is set after it.
        options.ns = c.ns;
        const auto report = generate_context(options);
        ASSERT_FALSE(report.has_value()) << c.name;
        // A match on part of the message shows that the run failed for the row's own reason and
        // not for another one.
        EXPECT_NE(report.error().message.find(c.error_part), std::string::npos)
            << c.name << ": " << report.error().message;
    }
}

}  // namespace
}  // namespace shell::codegen
