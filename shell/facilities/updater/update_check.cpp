/*
 * Turns a list of endpoints into at most one available update. check_for_update asks the endpoints
 * in order, fetch_manifest downloads and decodes each answer, and decide_update picks the
 * platform's download and compares versions. An empty optional means there is no update, which is
 * kept apart from an error.
 */
#include "update_check.hpp"

#include "http_client.hpp"
#include "version_order.hpp"

namespace shell::facilities::updater {

Result<std::optional<ReleaseManifest>> fetch_manifest(const std::string& endpoint,
                                                      const ManifestRequest& request) {
    std::string body;
    bool too_large = false;
    auto response = http_get({endpoint, "application/json", request.user_agent, request.timeouts},
                             [&](const HttpResponseInfo& info, std::span<const std::uint8_t> chunk) {
                                 // The body never exceeds the limit, so the subtraction cannot
                                 // wrap. With a limit of 10 and 8 bytes held, a chunk of 3 is
                                 // refused because 3 > 2.
                                 if ((info.content_length && *info.content_length > request.max_bytes) ||
                                     chunk.size() > request.max_bytes - body.size()) {
                                     too_large = true;
                                     return false;
                                 }
                                 body.append(chunk.begin(), chunk.end());
                                 return true;
                             });
    // Tested before the response, so that the size limit is the reported reason whatever http_get
    // returns for a transfer the callback stopped.
    if (too_large)
        return make_error("check_failed", "the update endpoint answered with more than the limit of " +
                                              std::to_string(request.max_bytes) + " bytes");
    if (!response) return make_error("check_failed", response.error().message);
    // This must precede the JSON step: 204 is also a success status, but its empty body would not
    // parse.
    if (response->status == 204) return std::optional<ReleaseManifest>{};
    if (!is_success_status(response->status))
        return make_error("check_failed",
                          "the update endpoint answered with status " + std::to_string(response->status));
    // With exceptions turned off, bad JSON yields a discarded value instead of a throw.
    const auto document = nlohmann::json::parse(body, nullptr, false);
    if (document.is_discarded())
        return make_error("invalid_manifest", "invalid update manifest: the body is not JSON");
    auto manifest = parse_manifest(document);
    if (!manifest) return manifest.error();
    return std::optional<ReleaseManifest>(std::move(*manifest));
}

Result<std::optional<AvailableUpdate>> decide_update(ReleaseManifest manifest, const SemVer& current,
                                                     std::span<const std::string> platform_keys) {
    auto download = select_download(manifest, platform_keys);
    if (!download) return download.error();
    if (!is_newer_release(manifest.version, current)) return std::optional<AvailableUpdate>{};
    return std::optional<AvailableUpdate>(
        AvailableUpdate{current, std::move(manifest), std::move(*download)});
}

Result<std::optional<AvailableUpdate>> check_for_update(const CheckRequest& request) {
    // This initial error is what the caller gets when the endpoint list is empty; otherwise the
    // last endpoint's failure replaces it.
    Error last = make_error("check_failed", "no update endpoint is configured");
    for (const auto& endpoint : request.endpoints) {
        auto manifest = fetch_manifest(endpoint, request.fetch);
        if (!manifest) {
            last = manifest.error();
            continue;
        }
        // A 204 counts as an answer and ends the search. So does a decoded manifest, even if
        // decide_update then fails; later endpoints are tried only after a failed fetch.
        if (!*manifest) return std::optional<AvailableUpdate>{};
        return decide_update(std::move(**manifest), request.current_version, request.platform_keys);
    }
    return last;
}

}  // namespace shell::facilities::updater
