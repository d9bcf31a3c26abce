/*
 * Checks how a request path turns into an asset key, its bytes and a MIME type, and how
 * percent-escapes are decoded. Each ResolveCase runs through resolve_asset against one shared
 * in-memory table, and mime_type_for then gets the original request together with the resolved
 * bytes. A second table without an index document shows what happens when there is nothing to fall
 * back on. DecodeCase rows exercise percent_decode_lossy alone.
 */
#include <gtest/gtest.h>

#include "asset_table_fixture.hpp"

namespace shell {
namespace {

using testing::as_text;
using testing::OwnedAssetTable;

// Its doctype is in upper case, while other pages in the table use lower case or start at the html
// tag; all of them must be typed as HTML.
constexpr std::string_view kShell = "<!DOCTYPE html><html><body>shell</body></html>";
// The length is given because the literal starts with a NUL; built from the pointer alone, the
// view would be empty.
constexpr std::string_view kWasm{"\0asm\1\0\0\0", 8};
// Also needs its explicit length, as the first NUL comes after eight of the sixteen bytes.
constexpr std::string_view kPng{"\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16};

// Built on the first call and then shared, so the files are compressed once and not for every
// case. The reference stays valid for the rest of the run.
const OwnedAssetTable& frontend() {
    static const OwnedAssetTable table{
        {"/index.html", kShell},
        {"/main.js", "import './app.js';"},
        {"/about.html", "<!doctype html>about"},
        {"/docs/index.html", "<html lang=es>docs"},
        {"/viewer/index.html", "<!doctype html>viewer"},
        {"/viewer/viewer.mjs", "export {};"},
        {"/viewer/wasm/engine.bin", kWasm},  // content decides, not the name
        {"/viewer/wasm/web-ifc.wasm", kWasm},
        {"/assets/logo.png", kPng},
        {"/assets/unnamed", "plain"},
        {"/caf\xC3\xA9.css", "p{}"},
        {"/\xEF\xBF\xBD.txt", "replacement"},
        {"/with space.json", "{}"},
    };
    return table;
}

// The key is the table entry expected to answer, which differs from the request wherever decoding,
// an added suffix or the fallback takes part.
struct ResolveCase {
    std::string_view request;
    std::string_view key;
    std::string_view mime;
};

// Case values name the tests: printable ASCII as is, other bytes as \xNN.
void print_escaped(std::string_view text, std::ostream* os) {
    for (const char ch : text) {
        // Plain char may be signed; without the cast a byte such as 0xC3 could be negative and
        // index outside the digit string. As unsigned, 0xC3 gives digits 12 and 3 and prints as
        // \xC3.
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7F)
            *os << ch;
        else
            *os << "\\x"
                << "0123456789ABCDEF"[c >> 4] << "0123456789ABCDEF"[c & 15];
    }
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// ResolveCase.
void PrintTo(const ResolveCase& c, std::ostream* os) {
    print_escaped(c.request, os);
}

class ResolveAsset : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveAsset, ServesTheExpectedAssetWithItsType) {
    const auto& c = GetParam();
    const auto resolved = resolve_asset(frontend().table(), c.request);
    ASSERT_TRUE(resolved.has_value()) << c.request;
    EXPECT_EQ(resolved->key, c.key) << c.request;
    // Each key in the cases must exist in frontend(), because the looked-up optional is
    // dereferenced here without a check.
    EXPECT_EQ(as_text(resolved->bytes), as_text(*frontend().table().get(c.key)));
    // The type is asked for the requested name, not the resolved key, so the fallback rows test a
    // .js or .wasm name against HTML bytes.
    EXPECT_EQ(mime_type_for(c.request, resolved->bytes), c.mime) << c.request;
}

// The first rows cover the lookup steps: /main.js/ loses its trailing slash, /about gains .html,
// and /docs gains /index.html. /Main.js differs from /main.js only in case, yet it falls through
// to the shell document. Both /%FF.txt and /%C3.txt decode to the same replacement character and
// so reach the same key.
INSTANTIATE_TEST_SUITE_P(
    Table, ResolveAsset,
    ::testing::Values(ResolveCase{"/", "/index.html", "text/html"},
                      ResolveCase{"", "/index.html", "text/html"},
                      ResolveCase{"/index.html", "/index.html", "text/html"},
                      ResolveCase{"/main.js", "/main.js", "text/javascript"},
                      ResolveCase{"/main.js/", "/main.js", "text/javascript"},
                      ResolveCase{"/about", "/about.html", "text/html"},
                      ResolveCase{"/docs", "/docs/index.html", "text/html"},
                      ResolveCase{"/viewer", "/viewer/index.html", "text/html"},
                      ResolveCase{"/viewer/", "/viewer/index.html", "text/html"},
                      ResolveCase{"/viewer/viewer.mjs", "/viewer/viewer.mjs", "text/javascript"},
                      ResolveCase{"/viewer/wasm/web-ifc.wasm", "/viewer/wasm/web-ifc.wasm",
                                  "application/wasm"},
                      ResolveCase{"/viewer/wasm/engine.bin", "/viewer/wasm/engine.bin", "application/wasm"},
                      ResolveCase{"/assets/logo.png", "/assets/logo.png", "image/png"},
                      ResolveCase{"/assets/unnamed", "/assets/unnamed", "application/octet-stream"},
                      // Unknown paths fall back to the shell document, and its content makes it HTML
                      // whatever the requested name suggests.
                      ResolveCase{"/foo.js", "/index.html", "text/html"},
                      ResolveCase{"/viewer/missing.wasm", "/index.html", "text/html"},
                      ResolveCase{"/Main.js", "/index.html", "text/html"},
                      ResolveCase{"/deep/route/inside/app", "/index.html", "text/html"},
                      ResolveCase{"//", "/index.html", "text/html"},
                      // Percent-encoding is undone before lookup.
                      ResolveCase{"/assets%2Flogo.png", "/assets/logo.png", "image/png"},
                      ResolveCase{"/assets%2flogo.png", "/assets/logo.png", "image/png"},
                      ResolveCase{"/%61bout", "/about.html", "text/html"},
                      ResolveCase{"/with%20space.json", "/with space.json", "application/json"},
                      ResolveCase{"/caf%C3%A9.css", "/caf\xC3\xA9.css", "text/css"},
                      // Invalid UTF-8 after decoding becomes U+FFFD instead of failing the request.
                      ResolveCase{"/%FF.txt", "/\xEF\xBF\xBD.txt", "text/plain"},
                      ResolveCase{"/%C3.txt", "/\xEF\xBF\xBD.txt", "text/plain"},
                      // A query or fragment left on the path does not take part in the lookup.
                      ResolveCase{"/main.js?v=3", "/main.js", "text/javascript"},
                      ResolveCase{"/viewer/#model", "/viewer/index.html", "text/html"}));

// The root path fails like any unknown one, since it too depends on /index.html; an exact key is
// still served.
TEST(ResolveAssetWithoutShellDocument, AnswersNothingForUnknownPaths) {
    const OwnedAssetTable table{{"/main.js", "1"}};
    EXPECT_FALSE(resolve_asset(table.table(), "/").has_value());
    EXPECT_FALSE(resolve_asset(table.table(), "/other.js").has_value());
    EXPECT_TRUE(resolve_asset(table.table(), "/main.js").has_value());
}

struct DecodeCase {
    std::string_view encoded;
    std::string_view decoded;
};

// Only the input is shown, as the decoded text appears in the failed comparison anyway.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    print_escaped(c.encoded, os);
}

class PercentDecodeLossy : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(PercentDecodeLossy, Decodes) {
    // The comparison covers length as well as content, so %00 must yield one NUL byte and not an
    // empty string.
    EXPECT_EQ(percent_decode_lossy(GetParam().encoded), GetParam().decoded);
}

// A cut-off sequence such as %E2%82 becomes one replacement character, while %C0%AF gives two and
// the encoded surrogate %ED%A0%80 three, one for each byte. A percent sign without two hex digits
// stays as it is, so %%41 keeps the first sign and decodes the rest to A. A plus sign is not
// turned into a space. The raw\xFF literal is split because the b of byte would otherwise be read
// as a further hex digit.
INSTANTIATE_TEST_SUITE_P(Table, PercentDecodeLossy,
                         ::testing::Values(DecodeCase{"", ""}, DecodeCase{"/plain/path", "/plain/path"},
                                           DecodeCase{"%2F%2f", "//"}, DecodeCase{"a%20b+c", "a b+c"},
                                           DecodeCase{"%E2%82%AC", "\xE2\x82\xAC"},
                                           DecodeCase{"%E2%82", "\xEF\xBF\xBD"},
                                           DecodeCase{"%C0%AF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
                                           DecodeCase{"%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                                           DecodeCase{"raw\xFF"
                                                      "byte",
                                                      "raw\xEF\xBF\xBD"
                                                      "byte"},
                                           DecodeCase{"100%", "100%"}, DecodeCase{"%4", "%4"},
                                           DecodeCase{"%zz%4g", "%zz%4g"}, DecodeCase{"%%41", "%A"},
                                           DecodeCase{"%00", std::string_view("\0", 1)}));

}  // namespace
}  // namespace shell
