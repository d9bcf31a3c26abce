/*
 * Turns the JSON of an update manifest into a ReleaseManifest and picks the download that fits a
 * platform. Parsing stops at the first member that breaks a rule and names it in an
 * "invalid_manifest" error, so a caller gets either a fully checked manifest or none. A parsed
 * manifest holds either a platform map or one general download, and the selection relies on that
 * split.
 */
#include "manifest.hpp"

#include <algorithm>

#include "rfc3339.hpp"

namespace shell::facilities::updater {
namespace {

using nlohmann::json;

Error invalid(const std::string& why) {
    return make_error("invalid_manifest", "invalid update manifest: " + why);
}

// An absolute URL: a scheme, "://" and a host part. Which schemes are fetched is the HTTP
// client's matter.
bool is_absolute_url(std::string_view url) {
    const auto colon = url.find("://");
    if (colon == 0 || colon == std::string_view::npos) return false;
    const auto is_alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!is_alpha(url[0])) return false;
    for (const char c : url.substr(0, colon))
        if (!is_alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
    const auto rest = url.substr(colon + 3);
    if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#') return false;
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there and
    // be refused as control characters.
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    return true;
}

// `where` leads each error message: it names the platform entry, or is empty for a download at the
// top level.
Result<ReleaseDownload> parse_download(const json& object, const std::string& where) {
    const auto url = object.find("url");
    if (url == object.end() || !url->is_string()) return invalid(where + "\"url\" must be a string");
    if (!is_absolute_url(url->get_ref<const std::string&>())) return invalid(where + "\"url\" is not a URL");
    const auto signature = object.find("signature");
    if (signature == object.end() || !signature->is_string())
        return invalid(where + "\"signature\" must be a string");
    return ReleaseDownload{url->get<std::string>(), signature->get<std::string>()};
}

// A member that may be absent or null, else a string.
Result<std::optional<std::string>> optional_string(const json& document, const char* name) {
    const auto it = document.find(name);
    if (it == document.end() || it->is_null()) return std::optional<std::string>{};
    if (!it->is_string()) return invalid(std::string("\"") + name + "\" must be a string or null");
    return std::optional<std::string>(it->get<std::string>());
}

}  // namespace

Result<ReleaseManifest> parse_manifest(const json& document) {
    if (!document.is_object()) return invalid("not a JSON object");
    ReleaseManifest manifest;
    manifest.raw = document;

    auto version = document.find("version");
    // "name" stands in only when "version" is absent; a "version" that is null or a number is an
    // error.
    if (version == document.end()) version = document.find("name");
    if (version == document.end()) return invalid("\"version\" is missing");
    if (!version->is_string()) return invalid("\"version\" must be a string");
    std::string_view text = version->get_ref<const std::string&>();
    // Drops all leading "v" letters, so "v1.2.3" is parsed as "1.2.3". For text of nothing but "v"
    // the search gives npos, and min cuts that to the size, as remove_prefix must not go past the
    // end.
    text.remove_prefix(std::min(text.find_first_not_of('v'), text.size()));
    auto parsed = SemVer::parse(text);
    if (!parsed) return invalid("\"" + version->get<std::string>() + "\" is not a semantic version");
    manifest.version = std::move(*parsed);

    auto notes = optional_string(document, "notes");
    if (!notes) return notes.error();
    manifest.notes = std::move(*notes);

    auto date = optional_string(document, "pub_date");
    if (!date) return date.error();
    // An absent or null date skips the format check.
    if (*date && !is_rfc3339_date_time(**date)) return invalid("\"pub_date\" is not an RFC 3339 date-time");
    manifest.pub_date = std::move(*date);

    if (const auto platforms = document.find("platforms"); platforms != document.end()) {
        if (!platforms->is_object()) return invalid("\"platforms\" must be an object");
        // Set before the loop so that an empty "platforms" object still counts as present:
        // select_download then finds no key instead of looking for a general download.
        manifest.platforms.emplace();
        for (const auto& [key, entry] : platforms->items()) {
            const std::string where = "platform \"" + key + "\": ";
            if (!entry.is_object()) return invalid(where + "must be an object");
            auto download = parse_download(entry, where);
            // One malformed entry rejects the whole manifest, even when it belongs to another
            // platform.
            if (!download) return download.error();
            manifest.platforms->emplace(key, std::move(*download));
        }
    } else {
        auto download = parse_download(document, "");
        if (!download) return download.error();
        manifest.download = std::move(*download);
    }
    return manifest;
}

Result<ReleaseDownload> select_download(const ReleaseManifest& manifest, std::span<const std::string> keys) {
    if (!manifest.platforms) {
        if (manifest.download) return *manifest.download;
    } else {
        // The order of `keys` decides, not that of the map: with "linux-x86_64-makeself" before
        // "linux-x86_64", the entry for the installer kind wins when both exist.
        for (const auto& key : keys)
            if (const auto it = manifest.platforms->find(key); it != manifest.platforms->end())
                return it->second;
    }
    std::string tried;
    for (const auto& key : keys) tried += (tried.empty() ? "" : ", ") + key;
    return make_error("platform_not_found", "the update manifest has no download for " + tried);
}

}  // namespace shell::facilities::updater
