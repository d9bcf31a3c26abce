/*
 * Builds small directory trees in a temporary folder and checks what walk_frontend returns for
 * them. Each file has a key, its path below the root with a leading slash, and a source, the file
 * on disk. Overlays mount further directories under a key prefix and are sorted together with the
 * root's own files. parse_overlay, tested last, turns "prefix=directory" text into such an
 * overlay.
 */
#include "shell/codegen/frontend_walk.hpp"

#include <gtest/gtest.h>

#include "temp_dir.hpp"

namespace shell::codegen {
namespace {

std::vector<std::string> keys_of(const std::vector<FrontendFile>& files) {
    std::vector<std::string> keys;
    for (const auto& f : files) keys.push_back(f.key);
    return keys;
}

class FrontendWalk : public ::testing::Test {
protected:
    testing::TempDir dir;
    // This and viewer() only compute paths; a test fills the directories with dir.write before it
    // walks them.
    std::filesystem::path root() const { return dir.path() / "front"; }
    std::filesystem::path viewer() const { return dir.path() / "viewer-dist"; }
};

TEST_F(FrontendWalk, SortsByNamePerDirectoryAndRecursesWhereADirectorySorts) {
    // The files are written out of order, so the expected list cannot come from creation order.
    // The bytes C3 A9 are é in UTF-8, and C3 is above z (7A), which puts that name last.
    for (const auto* file : {"index.html", "main.js", "a.js", "a/z.js", "a/b/c.txt", "a-b.css", "B.txt",
                             "assets/logo.png", "\xC3\xA9t\xC3\xA9.txt", "z/\xC3\xA9.txt", "z/y.txt"})
        dir.write(std::filesystem::path("front") / file, file);

    const auto files = walk_frontend(root(), {});
    ASSERT_TRUE(files.has_value()) << files.error().message;
    // "a" sorts before "a-b.css" and "a.js", so its whole subtree comes first; upper case sorts
    // before lower case and non-ASCII after ASCII, byte-wise.
    const std::vector<std::string> expected = {
        "/B.txt",
        "/a/b/c.txt",
        "/a/z.js",
        "/a-b.css",
        "/a.js",
        "/assets/logo.png",
        "/index.html",
        "/main.js",
        "/z/y.txt",
        "/z/\xC3\xA9.txt",
        "/\xC3\xA9t\xC3\xA9.txt",
    };
    EXPECT_EQ(keys_of(*files), expected);
    // substr(1) drops the leading slash; with it, operator/ would take the key as an absolute path
    // and discard root().
    for (const auto& f : *files) EXPECT_EQ(f.source, root() / f.key.substr(1)) << f.key;
}

TEST_F(FrontendWalk, SkipsHiddenFilesAndDirectories) {
    // A leading dot hides a directory with all it holds, as .git/HEAD shows, and also a file
    // inside a visible directory.
    for (const auto* file : {"index.html", ".env", ".git/HEAD", "assets/.DS_Store", "assets/app.js"})
        dir.write(std::filesystem::path("front") / file, "x");
    const auto files = walk_frontend(root(), {});
    ASSERT_TRUE(files.has_value()) << files.error().message;
    EXPECT_EQ(keys_of(*files), (std::vector<std::string>{"/assets/app.js", "/index.html"}));
}

TEST_F(FrontendWalk, OverlaysAreMergedAsIfTheyWereInTheTree) {
    for (const auto* file : {"index.html", "main.js", "zeta.js", "viewer.txt"})
        dir.write(std::filesystem::path("front") / file, "x");
    // index.html is in both trees without a clash, because the mount turns this one into
    // /viewer/index.html. The hidden-name rule holds in overlays too, so .cache/x must not appear.
    for (const auto* file : {"index.html", "assets/viewer.js", "wasm/web-ifc.wasm", ".cache/x"})
        dir.write(std::filesystem::path("viewer-dist") / file, "x");
    dir.write("tools/readme.md", "x");

    // The frontend has no "deep" directory, so a prefix may add levels of its own. The mounted
    // "viewer" sorts by its name among the root's entries, just before viewer.txt.
    const Overlay overlays[] = {{"/viewer", viewer()}, {"/deep/tools", dir.path() / "tools"}};
    const auto files = walk_frontend(root(), overlays);
    ASSERT_TRUE(files.has_value()) << files.error().message;
    const std::vector<std::string> expected = {
        "/deep/tools/readme.md",
        "/index.html",
        "/main.js",
        "/viewer/assets/viewer.js",
        "/viewer/index.html",
        "/viewer/wasm/web-ifc.wasm",
        "/viewer.txt",
        "/zeta.js",
    };
    EXPECT_EQ(keys_of(*files), expected);
    // Entry 4 is /viewer/index.html, whose source must be in the overlay's directory and not below
    // root().
    EXPECT_EQ(files->at(4).source, viewer() / "index.html");
}

TEST_F(FrontendWalk, FailsOnConflictsAndMissingDirectories) {
    dir.write("front/index.html", "x");
    // Mounting viewer-dist at /viewer produces this same key again, which is the duplicate_key
    // case.
    dir.write("front/viewer/index.html", "x");
    dir.write("front/tools", "a file where an overlay mounts a directory");
    dir.write("viewer-dist/index.html", "x");
    dir.write("tools/readme.md", "x");
    // A lone E9 byte is not valid UTF-8. The file has a root of its own so that the other cases do
    // not fail on it.
    dir.write("latin1/caf\xE9.html", "a name no request could ever spell");

    struct Case {
        const char* name;
        std::filesystem::path root;
        std::vector<Overlay> overlays;
        // Only part of the message is matched, so paths and other wording may vary.
        std::string_view error_part;
    };
    const Case cases[] = {
        {"missing_root", dir.path() / "nope", {}, "does not exist"},
        {"missing_overlay", root(), {{"/extra", dir.path() / "nope"}}, "does not exist"},
        {"duplicate_key", root(), {{"/viewer", viewer()}}, "duplicate asset key /viewer/index.html"},
        {"file_and_directory", root(), {{"/tools", dir.path() / "tools"}}, "is also a directory"},
        {"bad_prefix", root(), {{"viewer", viewer()}}, "invalid overlay prefix"},
        {"name_not_utf8", dir.path() / "latin1", {}, "not valid UTF-8"},
    };
    for (const auto& c : cases) {
        const auto files = walk_frontend(c.root, c.overlays);
        ASSERT_FALSE(files.has_value()) << c.name;
        EXPECT_NE(files.error().message.find(c.error_part), std::string::npos)
            << c.name << ": " << files.error().message;
    }
}

TEST(ParseOverlay, AcceptsPrefixEqualsDirectory) {
    struct Case {
        std::string_view text;
        bool ok;
        std::string_view prefix;
        std::string_view dir;
    };
    // The text is split at the first equals sign, so "/v=/dir=with=equals" keeps the later ones in
    // the directory. A prefix starts with a slash, does not end with one, and has no empty, ".."
    // or hidden segment. The directory may be relative but not empty.
    const Case cases[] = {
        {"/viewer=/build/viewer/dist", true, "/viewer", "/build/viewer/dist"},
        {"/a/b=rel/dir", true, "/a/b", "rel/dir"},
        {"/v=/dir=with=equals", true, "/v", "/dir=with=equals"},
        {"viewer=/d", false, "", ""},
        {"/viewer/=/d", false, "", ""},
        {"/=/d", false, "", ""},
        {"/a//b=/d", false, "", ""},
        {"/a/../b=/d", false, "", ""},
        {"/.hidden=/d", false, "", ""},
        {"/viewer=", false, "", ""},
        {"/viewer", false, "", ""},
    };
    for (const auto& c : cases) {
        const auto overlay = parse_overlay(c.text);
        ASSERT_EQ(overlay.has_value(), c.ok) << c.text;
        // A refused text has no fields to compare, so the blank columns of those rows are not
        // read.
        if (!overlay) continue;
        EXPECT_EQ(overlay->prefix, c.prefix);
        EXPECT_EQ(overlay->dir, std::filesystem::path(c.dir));
    }
}

}  // namespace
}  // namespace shell::codegen
