#pragma once
// The release manifest served at the update endpoint.
#include <map>
#include <optional>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/result.hpp"
#include "shell/semver.hpp"

namespace shell::facilities::updater {

struct ReleaseDownload {
    std::string url;
    std::string signature;  // Base64 of the minisign signature file of the download
};

struct ReleaseManifest {
    SemVer version;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;  // RFC 3339, as written
    // Either per-platform downloads or one download for every platform.
    std::optional<std::map<std::string, ReleaseDownload, std::less<>>> platforms;
    std::optional<ReleaseDownload> download;
    nlohmann::json raw;
};

// Error code "invalid_manifest" with what is wrong.
Result<ReleaseManifest> parse_manifest(const nlohmann::json& document);

// The download for the first key present, in the order given. A manifest without "platforms"
// serves its one download for any key. Error code "platform_not_found".
Result<ReleaseDownload> select_download(const ReleaseManifest& manifest, std::span<const std::string> keys);

}  // namespace shell::facilities::updater
