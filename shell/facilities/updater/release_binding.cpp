/*
 * Checks that a verified signature belongs to the release a manifest offers. The trusted comment
 * is split into its fields, the download URL is reduced to a bare file name, and
 * check_release_binding compares the two results with the manifest's version and file. Each
 * refusal goes through one helper, so callers see a single error code with differing reasons.
 */
#include "release_binding.hpp"

namespace shell::facilities::updater {
namespace {

Error mismatch(const std::string& why) {
    return make_error("signature_release_mismatch", "the signature is not for this release: " + why);
}

// Returns -1 for a character that is no hex digit, which lets the URL decoder test for an escape
// before using its value.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<SemVer> parse_version(std::string_view text) {
    // The manifest may write "v0.6.0"; the comparison is of versions, not spellings.
    if (!text.empty() && text.front() == 'v') text.remove_prefix(1);
    return SemVer::parse(text);
}

}  // namespace

std::optional<SignedRelease> parse_trusted_comment(std::string_view comment) {
    SignedRelease release;
    while (true) {
        const auto end = comment.find('\t');
        // Without a further tab, end is npos and substr takes the whole rest, so the last field
        // needs no closing tab.
        const auto field = comment.substr(0, end);
        const auto colon = field.find(':');
        if (colon != std::string_view::npos) {
            const auto name = field.substr(0, colon);
            const std::string value(field.substr(colon + 1));
            std::optional<std::string>* slot = name == "file"      ? &release.file
                                               : name == "version" ? &release.version
                                                                   : nullptr;
            if (slot) {
                // A repeated field is refused even when both values are equal.
                if (*slot) return std::nullopt;
                *slot = value;
            }
        }
        if (end == std::string_view::npos) break;
        comment.remove_prefix(end + 1);
    }
    return release;
}

std::string download_file_name(std::string_view url) {
    if (const auto scheme = url.find("://"); scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
    url = url.substr(0, url.find_first_of("?#"));
    const auto slash = url.find('/');
    if (slash == std::string_view::npos) return {};
    url = url.substr(url.rfind('/') + 1);
    std::string name;
    for (std::size_t i = 0; i < url.size(); ++i) {
        // An escape counts only with two hex digits after it: "%2B" gives 2 * 16 + 11 = 43, a plus
        // sign, while "%4" at the end stays as written.
        if (url[i] == '%' && i + 2 < url.size() && hex_value(url[i + 1]) >= 0 && hex_value(url[i + 2]) >= 0) {
            name += static_cast<char>(hex_value(url[i + 1]) * 16 + hex_value(url[i + 2]));
            i += 2;
        } else {
            name += url[i];
        }
    }
    return name;
}

Result<void> check_release_binding(std::string_view trusted_comment, const SemVer& manifest_version,
                                   std::string_view download_url) {
    const auto signed_release = parse_trusted_comment(trusted_comment);
    if (!signed_release) return mismatch("its trusted comment names a file or version twice");
    if (!signed_release->file || !signed_release->version)
        return mismatch("its trusted comment does not name the file and version it was made for");
    // Both sides are compared through to_string, so a signed "v0.6.0" matches a manifest version
    // 0.6.0.
    const auto signed_version = parse_version(*signed_release->version);
    if (!signed_version) return mismatch("it names \"" + *signed_release->version + "\", not a version");
    // Build metadata tells releases apart too, so the whole version must match.
    if (signed_version->to_string() != manifest_version.to_string())
        return mismatch("it was made for version " + signed_version->to_string() +
                        ", the manifest announces " + manifest_version.to_string());
    const auto file = download_file_name(download_url);
    if (*signed_release->file != file)
        return mismatch("it was made for file \"" + *signed_release->file + "\", the manifest offers \"" +
                        file + "\"");
    return {};
}

}  // namespace shell::facilities::updater
