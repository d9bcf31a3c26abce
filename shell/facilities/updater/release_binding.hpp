#pragma once
// Ties a download to the release its signature was made for. The signature covers the installer's
// bytes only, so without this whoever serves the manifest could announce an old, genuinely signed
// installer under a newer version. The release script writes the installer's file name and its
// version into the trusted comment (covered by the global signature):
//
//     timestamp:1765700000<TAB>file:tarvela-desktop-0.6.0-linux-x86_64.run<TAB>version:0.6.0
//
// Fields are "name:value", separated by tabs, in any order; unknown fields are ignored.
#include <optional>
#include <string>
#include <string_view>

#include "shell/result.hpp"
#include "shell/semver.hpp"

namespace shell::facilities::updater {

struct SignedRelease {
    std::optional<std::string> file;
    std::optional<std::string> version;
};

// Nothing when a field the binding relies on appears twice: such a comment says nothing certain.
std::optional<SignedRelease> parse_trusted_comment(std::string_view comment);

// The last segment of the URL's path, percent-decoded; empty when there is none.
std::string download_file_name(std::string_view url);

// Fails with "signature_release_mismatch" unless the (already verified) trusted comment names
// both the file the manifest's URL ends in and the manifest's version. A comment that names
// neither or only one is refused too: it cannot tell an old release from a new one.
Result<void> check_release_binding(std::string_view trusted_comment, const SemVer& manifest_version,
                                   std::string_view download_url);

}  // namespace shell::facilities::updater
