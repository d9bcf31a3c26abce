/*
 * Picks the MIME type of an asset from its first bytes and, failing that, from the extension in
 * its path. Content is tried first, so a page stored under a misleading name is still typed as
 * HTML. A path with no known extension falls back to application/octet-stream.
 */
#include <algorithm>
#include <array>
#include <cctype>

#include "shell/assets.hpp"

namespace shell {
namespace {

using ByteView = std::span<const std::uint8_t>;

bool starts_with(ByteView data, std::string_view prefix) {
    return data.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), data.begin(),
                      [](char p, std::uint8_t d) { return static_cast<std::uint8_t>(p) == d; });
}

std::uint8_t ascii_lower(std::uint8_t c) {
    return c >= 'A' && c <= 'Z' ? static_cast<std::uint8_t>(c - 'A' + 'a') : c;
}

bool is_html_space(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The HTML openings of the WHATWG sniffing rules. Each must end the tag name ('>' or white
// space; the rules only name ' ', but "<html\n" is no less a document) so that "<br" does not
// match "<brush".
bool looks_like_html(ByteView data) {
    // A UTF-8 byte order mark is three bytes long and may stand before the white space skipped
    // next.
    if (starts_with(data, "\xEF\xBB\xBF")) data = data.subspan(3);
    while (!data.empty() && is_html_space(data[0])) data = data.subspan(1);

    static constexpr std::array<std::string_view, 17> kOpenings = {
        "<!doctype html", "<html",  "<head", "<script", "<iframe", "<h1", "<div", "<font", "<table", "<a",
        "<style",         "<title", "<b",    "<body",   "<br",     "<p",  "<!--",
    };
    for (const auto opening : kOpenings) {
        // One byte must follow the opening, because it is read as next below; data that is exactly
        // "<html" does not match.
        if (data.size() <= opening.size()) continue;
        // Only the data is lowered, so the entries of kOpenings must be written in lower case.
        const bool same =
            std::equal(opening.begin(), opening.end(), data.begin(),
                       [](char p, std::uint8_t d) { return static_cast<std::uint8_t>(p) == ascii_lower(d); });
        const std::uint8_t next = data[opening.size()];
        if (same && (next == '>' || is_html_space(next))) return true;
    }
    return false;
}

// The path is read the way resolve_asset reads it, so that "/main.js/" or "/main.js?v=2" is
// typed like the "/main.js" it is served from.
std::string lowercase_extension(std::string_view path) {
    path = path.substr(0, path.find_first_of("?#"));
    if (path.ends_with('/')) path.remove_suffix(1);
    const auto slash = path.rfind('/');
    const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Searched in the last component only: "/v1.2/readme" has no extension, while
    // "/lib/app.min.JS" gives "js".
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    std::string ext(name.substr(dot + 1));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return ext;
}

struct ExtensionType {
    std::string_view extension;
    std::string_view mime;
};

// Extensions are stored in lower case and without the dot, the form lowercase_extension returns.
constexpr std::array<ExtensionType, 22> kByExtension = {{
    {"html", "text/html"},        {"htm", "text/html"},
    {"js", "text/javascript"},    {"mjs", "text/javascript"},
    {"css", "text/css"},          {"json", "application/json"},
    {"map", "application/json"},  {"svg", "image/svg+xml"},
    {"png", "image/png"},         {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},       {"gif", "image/gif"},
    {"webp", "image/webp"},       {"ico", "image/vnd.microsoft.icon"},
    {"woff2", "font/woff2"},      {"woff", "font/woff"},
    {"ttf", "font/ttf"},          {"otf", "font/otf"},
    {"wasm", "application/wasm"}, {"txt", "text/plain"},
    {"xml", "application/xml"},   {"pdf", "application/pdf"},
}};

}  // namespace

std::string mime_type_for(std::string_view path, std::span<const std::uint8_t> content) {
    if (starts_with(content, "\x89PNG\r\n\x1a\n")) return "image/png";
    // The length is given because the literal starts with a NUL; measured as a C string it would
    // be empty and match any content.
    if (starts_with(content, std::string_view("\0asm", 4))) return "application/wasm";
    // An SVG opening with "<svg" is not among the HTML openings, so it goes on to its extension.
    if (looks_like_html(content)) return "text/html";

    const std::string ext = lowercase_extension(path);
    for (const auto& [extension, mime] : kByExtension)
        if (ext == extension) return std::string(mime);
    return "application/octet-stream";
}

}  // namespace shell
