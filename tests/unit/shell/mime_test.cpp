/*
 * Runs a table of path and content pairs through mime_type_for and compares the resulting type.
 * Content that carries a known signature or an HTML opening decides the result, even against the
 * file name. Otherwise the path's extension does, ignoring case, and application/octet-stream is
 * the result when that is unknown or absent. A new rule needs only a new row.
 */
#include <gtest/gtest.h>

#include "named_case.hpp"
#include "shell/assets.hpp"

namespace shell {
namespace {

// The views point at string literals, which outlive the tests, so nothing is copied.
struct MimeCase : test_support::NamedCase {
    std::string_view path;
    std::string_view content;
    std::string_view mime;
};

class MimeType : public ::testing::TestWithParam<MimeCase> {};

TEST_P(MimeType, ContentSignatureFirstThenExtension) {
    const auto& c = GetParam();
    // The length comes from the view and not from a terminator, so zero bytes inside the content
    // reach the function.
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(c.content.data()), c.content.size());
    EXPECT_EQ(mime_type_for(c.path, bytes), c.mime);
}

// Rows with zero bytes give their length explicitly, since a view made from the bare literal would
// stop at the first zero and leave the wasm content empty. The near misses show that a tag name
// must be followed by a suitable terminator: neither <brush> nor an unfinished <html counts as
// HTML.
INSTANTIATE_TEST_SUITE_P(
    Table, MimeType,
    ::testing::Values(
        // Signatures win over the name.
        MimeCase{"png_signature", "/a.bin", std::string_view("\x89PNG\r\n\x1a\n\0", 9), "image/png"},
        MimeCase{"wasm_signature", "/a.wasm", std::string_view("\0asm\1\0\0\0", 8), "application/wasm"},
        MimeCase{"wasm_under_js_name", "/a.js", std::string_view("\0asm\1\0\0\0", 8), "application/wasm"},
        MimeCase{"doctype_under_js_name", "/x.js", "<!DOCTYPE html><html></html>", "text/html"},
        MimeCase{"doctype_lowercase", "/x", "<!doctype html>", "text/html"},
        MimeCase{"bom_and_space_before_html", "/x", "\xEF\xBB\xBF \n\t<HTML lang=\"es\">", "text/html"},
        MimeCase{"head_tag", "/x", "<head>", "text/html"},
        MimeCase{"body_tag", "/x", "<body class=x>", "text/html"},
        MimeCase{"comment", "/x", "<!-- note -->", "text/html"},
        MimeCase{"script_tag", "/x.css", "<script>", "text/html"},
        // Near misses fall through to the extension.
        MimeCase{"tag_name_continues", "/x.svg", "<br-not-html>", "image/svg+xml"},
        MimeCase{"brush_is_not_br", "/x.txt", "<brush>", "text/plain"},
        MimeCase{"svg_document", "/logo.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "image/svg+xml"},
        MimeCase{"xml_prolog", "/feed.xml", "<?xml version=\"1.0\"?>", "application/xml"},
        MimeCase{"truncated_png_signature", "/a.bin", "\x89PNG", "application/octet-stream"},
        MimeCase{"tag_without_terminator", "/a.txt", "<html", "text/plain"},
        // Extensions.
        MimeCase{"html", "/a.html", "text", "text/html"}, MimeCase{"htm", "/a.htm", "text", "text/html"},
        MimeCase{"js", "/a.js", "let a;", "text/javascript"},
        MimeCase{"mjs", "/viewer/viewer.mjs", "export {};", "text/javascript"},
        MimeCase{"upper_case_extension", "/A.JS", "let a;", "text/javascript"},
        MimeCase{"css", "/a.css", "p{}", "text/css"}, MimeCase{"json", "/a.json", "{}", "application/json"},
        MimeCase{"png_by_name", "/a.png", "", "image/png"}, MimeCase{"jpg", "/a.jpg", "", "image/jpeg"},
        MimeCase{"woff2", "/f.woff2", "wOF2", "font/woff2"},
        MimeCase{"wasm_by_name", "/a.wasm", "", "application/wasm"},
        MimeCase{"ico", "/favicon.ico", "", "image/vnd.microsoft.icon"},
        MimeCase{"unknown_extension", "/a.xyz", "data", "application/octet-stream"},
        MimeCase{"no_extension", "/LICENSE", "MIT", "application/octet-stream"},
        MimeCase{"dot_in_directory_only", "/v1.2/readme", "text", "application/octet-stream"},
        MimeCase{"empty", "", "", "application/octet-stream"}),
    test_support::case_name);

}  // namespace
}  // namespace shell
