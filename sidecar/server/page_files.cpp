/*
 * Registers a GET route for each embedded file, answering with its bytes and a content type chosen
 * by extension; the shared files pass through the same routine under their own base.
 */
#include "server/page_files.hpp"

#include <httplib.h>

namespace ifc_sidecar {

namespace shared_page_files {
std::span<const EmbeddedFile> embedded_files();  // server/page/ and src/palette.css, embedded at build time
}

namespace {

bool ends_with(std::string_view text, std::string_view suffix) {
    // The size check comes first because the subtraction would wrap for a shorter text and substr
    // would throw.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Route patterns are regular expressions; a file name's dots must match only themselves.
std::string exact_pattern(std::string_view path) {
    std::string pattern;
    for (char c : path) {
        // "/shared/page.css" becomes "/shared/page\.css"; no other character is escaped.
        if (c == '.') pattern += '\\';
        pattern += c;
    }
    return pattern;
}

}  // namespace

std::string_view page_file_type(std::string_view name) {
    if (ends_with(name, ".html")) return "text/html; charset=utf-8";
    if (ends_with(name, ".css")) return "text/css; charset=utf-8";
    if (ends_with(name, ".js")) return "text/javascript; charset=utf-8";
    return "application/octet-stream";
}

void mount_page_files(httplib::Server& server, const std::string& base, std::span<const EmbeddedFile> files) {
    for (const auto& file : files) {
        // The captured copy holds only views, so the embedded bytes must outlive the server.
        auto serve = [file](const httplib::Request&, httplib::Response& res) {
            res.set_content(file.bytes.data(), file.bytes.size(), std::string(page_file_type(file.name)));
        };
        if (file.name == "index.html") server.Get(exact_pattern(base), serve);
        server.Get(exact_pattern(base + std::string(file.name)), serve);
    }
}

void mount_shared_page_files(httplib::Server& server) {
    mount_page_files(server, "/shared/", shared_page_files::embedded_files());
}

}  // namespace ifc_sidecar
