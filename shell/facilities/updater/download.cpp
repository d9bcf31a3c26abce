#include "download.hpp"

#include "http_client.hpp"

namespace shell::facilities::updater {

nlohmann::json DownloadEvent::to_json() const {
    switch (kind) {
        case Kind::Started:
            return {{"event", "Started"},
                    {"data", {{"contentLength", content_length ? nlohmann::json(*content_length) : nlohmann::json()}}}};
        case Kind::Progress: return {{"event", "Progress"}, {"data", {{"chunkLength", chunk_length}}}};
        case Kind::Finished: break;
    }
    return {{"event", "Finished"}};
}

Result<std::vector<std::uint8_t>> download_release(const std::string& url, const std::string& user_agent,
                                                   const DownloadEventSink& on_event) {
    std::vector<std::uint8_t> body;
    bool started = false;
    long refused_status = 0;
    auto response = http_get({url, "application/octet-stream", user_agent},
                             [&](const HttpResponseInfo& info, std::span<const std::uint8_t> chunk) {
                                 // An error page is not the release: stop before reporting anything.
                                 if (!is_success_status(info.status)) {
                                     refused_status = info.status;
                                     return false;
                                 }
                                 if (!started) {
                                     started = true;
                                     on_event({DownloadEvent::Kind::Started, info.content_length, 0});
                                 }
                                 body.insert(body.end(), chunk.begin(), chunk.end());
                                 on_event({DownloadEvent::Kind::Progress, std::nullopt, chunk.size()});
                                 return true;
                             });
    if (refused_status != 0 || (response && !is_success_status(response->status))) {
        const long status = refused_status != 0 ? refused_status : response->status;
        return make_error("download_failed", "the download answered with status " + std::to_string(status));
    }
    if (!response) return make_error("download_failed", response.error().message);
    on_event({DownloadEvent::Kind::Finished, std::nullopt, 0});
    return body;
}

}  // namespace shell::facilities::updater
