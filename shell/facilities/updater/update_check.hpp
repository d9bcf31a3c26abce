#pragma once
// Asking the update endpoint whether a newer release is published.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "http_client.hpp"
#include "manifest.hpp"
#include "shell/result.hpp"
#include "shell/semver.hpp"

namespace shell::facilities::updater {

struct AvailableUpdate {
    SemVer current_version;
    ReleaseManifest manifest;
    ReleaseDownload download;  // for this platform
};

struct ManifestRequest {
    std::string user_agent;
    std::uint64_t max_bytes = 1024 * 1024;
    HttpTimeouts timeouts;
};

// GET with Accept "application/json". 204: no manifest (nothing published). Another 2xx: the
// body decoded as a manifest. Anything else fails ("check_failed", "invalid_manifest"), a body
// above `max_bytes` (announced or received) with "check_failed" as soon as that is known.
Result<std::optional<ReleaseManifest>> fetch_manifest(const std::string& endpoint,
                                                      const ManifestRequest& request);

// The platform lookup comes first, so a manifest without a download for this platform fails even
// when its version is not newer; then only a strictly newer version is an update.
Result<std::optional<AvailableUpdate>> decide_update(ReleaseManifest manifest, const SemVer& current,
                                                     std::span<const std::string> platform_keys);

struct CheckRequest {
    std::vector<std::string> endpoints;  // tried in order until one answers with 204 or a manifest
    ManifestRequest fetch;
    SemVer current_version;
    std::vector<std::string> platform_keys;
};

Result<std::optional<AvailableUpdate>> check_for_update(const CheckRequest& request);

}  // namespace shell::facilities::updater
