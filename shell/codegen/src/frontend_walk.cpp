/*
 * Lists the frontend's files as assets with keys such as "/js/app.js", merging in overlay
 * directories mounted under a prefix. walk_frontend gathers everything through collect, sorts it
 * with walk_order_less and then looks for clashes between neighbours. That check depends on the
 * sort order, so the ordering and the check have to change together.
 */
#include "shell/codegen/frontend_walk.hpp"

#include <algorithm>
#include <system_error>

#include "shell/utf8.hpp"

namespace shell::codegen {
namespace fs = std::filesystem;

namespace {

// Appends the files below dir to out, recursing with the extended key as the next prefix. Names
// starting with a dot are skipped, directories included. On failure out may already hold some
// entries.
Result<void> collect(const fs::path& dir, const std::string& key_prefix, std::vector<FrontendFile>& out) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return make_error("walk", "cannot list " + dir.string() + ": " + ec.message());
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with('.')) continue;
        // The lossy conversion alters a name only if it holds invalid bytes, so a difference
        // reveals them.
        if (utf8_lossy(name) != name)
            return make_error("walk", it->path().string() + ": the file name is not valid UTF-8");
        const std::string key = key_prefix + "/" + name;
        // Symbolic links are followed; a dangling one is neither and is left out.
        std::error_code type_ec;
        if (it->is_directory(type_ec)) {
            if (auto r = collect(it->path(), key, out); !r) return r;
        } else if (it->is_regular_file(type_ec)) {
            out.push_back({key, it->path()});
        }
    }
    // A failed increment turns the iterator into the end iterator, so the loop just stops and the
    // error shows up only here.
    if (ec) return make_error("walk", "cannot list " + dir.string() + ": " + ec.message());
    return {};
}

// Ranks "/" below every other byte: comparing whole keys then gives the same order as
// comparing them name by name, without splitting them.
unsigned rank(char c) {
    // The added one keeps byte zero above "/", and the cast keeps bytes from 0x80 up from turning
    // negative. In plain byte order "/a-b" would fall between "/a" and "/a/b", as "-" is 0x2D and
    // "/" is 0x2F; with these ranks "/a/b" directly follows "/a".
    return c == '/' ? 0u : static_cast<unsigned char>(c) + 1u;
}

// Accepts "/lib" and "/lib/js" but not "/", "/lib/" or "/a//b". Dotted names are refused, in line
// with collect, which skips them.
bool valid_prefix(std::string_view prefix) {
    if (prefix.size() < 2 || prefix.front() != '/' || prefix.back() == '/') return false;
    std::string_view rest = prefix.substr(1);
    for (;;) {
        const auto slash = rest.find('/');
        const auto name = rest.substr(0, slash);
        if (name.empty() || name == "." || name == ".." || name.starts_with('.')) return false;
        if (slash == std::string_view::npos) return true;
        rest.remove_prefix(slash + 1);
    }
}

}  // namespace

bool walk_order_less(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return rank(x) < rank(y); });
}

Result<Overlay> parse_overlay(std::string_view text) {
    // Splits at the first "=", so the directory may contain one: "/lib=a=b" mounts "a=b" under
    // "/lib".
    const auto eq = text.find('=');
    if (eq == std::string_view::npos || eq + 1 == text.size())
        return make_error("overlay",
                          "an overlay is written /prefix=directory, not \"" + std::string(text) + "\"");
    Overlay o{std::string(text.substr(0, eq)), fs::path(text.substr(eq + 1))};
    if (!valid_prefix(o.prefix))
        return make_error("overlay", "overlay prefix \"" + o.prefix +
                                         "\" must start with \"/\", name at least one visible directory "
                                         "and not end with \"/\"");
    return o;
}

Result<std::vector<FrontendFile>> walk_frontend(const fs::path& root, std::span<const Overlay> overlays) {
    std::error_code ec;
    if (!fs::is_directory(root, ec))
        return make_error("walk", "the frontend directory " + root.string() + " does not exist");

    std::vector<FrontendFile> files;
    if (auto r = collect(root, "", files); !r) return r.error();
    for (const auto& overlay : overlays) {
        // Checked again because an Overlay can be filled in without going through parse_overlay.
        if (!valid_prefix(overlay.prefix))
            return make_error("walk", "invalid overlay prefix " + overlay.prefix);
        if (!fs::is_directory(overlay.dir, ec))
            return make_error("walk", "the overlay directory " + overlay.dir.string() + " for " +
                                          overlay.prefix + " does not exist");
        if (auto r = collect(overlay.dir, overlay.prefix, files); !r) return r.error();
    }

    // Stability keeps equal keys in collection order, so a duplicate is reported with the
    // frontend's own file before the overlay's, and overlays in the order given.
    std::stable_sort(files.begin(), files.end(), [](const FrontendFile& a, const FrontendFile& b) {
        return walk_order_less(a.key, b.key);
    });

    // After sorting, a key that is also used as a directory is directly followed by its contents.
    for (std::size_t i = 1; i < files.size(); ++i) {
        const auto& prev = files[i - 1];
        const auto& cur = files[i];
        if (cur.key == prev.key)
            return make_error("walk", "duplicate asset key " + cur.key + " from " + prev.source.string() +
                                          " and " + cur.source.string());
        // The appended "/" limits the match to real children: "/a" clashes with "/a/b" but not
        // with "/ab".
        if (cur.key.starts_with(prev.key + "/"))
            return make_error("walk", "asset key " + prev.key + " (" + prev.source.string() +
                                          ") is also a directory holding " + cur.source.string());
    }
    return files;
}

}  // namespace shell::codegen
