/*
 * Checks the hash sources that a Content-Security-Policy uses to admit inline scripts, and the
 * test that tells script files from others by their key. Text goes through `bytes` into
 * `script_hash_source`, whose result is compared with fixed digests, with its expected shape, or
 * with the result for another text. The last kind shows which line endings are folded before
 * hashing without needing more digests.
 */
#include "shell/codegen/script_hash.hpp"

#include <gtest/gtest.h>

namespace shell::codegen {
namespace {

// The span borrows the characters of the view and copies nothing, so the text must outlive the
// call that uses it.
std::span<const std::uint8_t> bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(ScriptHash, MatchesKnownSha256Values) {
    // Digests computed independently of this code (the second is the CSP specification's
    // own example for this script).
    EXPECT_EQ(script_hash_source(bytes("")), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
    EXPECT_EQ(script_hash_source(bytes("alert('Hello, world.');")),
              "'sha256-qznLcsROx4GACP2dm0UCKCzCG+HiZ1guq6ZZDob/Tng='");
}

// The length is fixed: 8 characters for `'sha256-`, 44 for the base64 form of a 32-byte digest,
// and 1 for the closing quote. As 32 leaves a remainder of 2 when divided by 3, the base64 text
// ends in a single `=`.
TEST(ScriptHash, EveryEntryHas53Characters) {
    for (const auto text : {"", "a", "const x = 1;\n", "\xFF\xFE binary", "x\r\ny\r\n"}) {
        const std::string hash = script_hash_source(bytes(text));
        EXPECT_EQ(hash.size(), 53u) << hash;
        EXPECT_TRUE(hash.starts_with("'sha256-") && hash.ends_with("='")) << hash;
    }
}

TEST(ScriptHash, LineEndingsAreNormalisedOnlyForCrLf) {
    struct Case {
        std::string_view text;
        std::string_view same_as;
    };
    const Case same[] = {
        {"a\r\nb\r\n", "a\nb\n"},
        {"\r\n", "\n"},
        {"\r\n\r\n", "\n\n"},
    };
    for (const auto& c : same)
        EXPECT_EQ(script_hash_source(bytes(c.text)), script_hash_source(bytes(c.same_as))) << c.text;

    // For example, `a\r\r\nb` becomes `a\r\nb`, which still differs from `a\nb`: the folding is
    // one pass and is not repeated on its own result.
    const Case different[] = {
        {"a\rb", "a\nb"},  // a lone CR stays
        {"a\rb", "ab"},
        {"a\n\rb", "a\nb"},    // LF CR is not a line ending pair
        {"a\r\r\nb", "a\nb"},  // only the CR directly before LF goes
    };
    for (const auto& c : different)
        EXPECT_NE(script_hash_source(bytes(c.text)), script_hash_source(bytes(c.same_as))) << c.text;
}

// The end of the key decides, so `.js` inside a name (`/main.js.map`) or in a folder does not
// count.
TEST(ScriptHash, OnlyJsAndMjsAreScripts) {
    struct Case {
        std::string_view key;
        bool script;
    };
    const Case cases[] = {
        {"/main.js", true},        {"/viewer/viewer.mjs", true}, {"/worker.min.js", true},
        {"/main.json", false},     {"/main.js.map", false},      {"/styles.css", false},
        {"/js/readme.txt", false}, {"/main.cjs", false},         {"/jsfile", false},
        {"/index.html", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_script_key(c.key), c.script) << c.key;
}

}  // namespace
}  // namespace shell::codegen
