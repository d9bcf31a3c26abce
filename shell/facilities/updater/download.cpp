/*
 * Collects an HTTP body in memory and turns its arrival into events. The chunk handler given to
 * http_get does the checking: it may refuse a chunk for a stop request, a bad status or the size
 * limit, and notes the reason in a local flag before it returns false. Once http_get is back,
 * those flags decide which error the caller sees, and Finished is sent only when none applies.
 */
#include "download.hpp"

#include "http_client.hpp"

namespace shell::facilities::updater {

nlohmann::json DownloadEvent::to_json() const {
    switch (kind) {
        case Kind::Started:
            return {
                {"event", "Started"},
                {"data",
                 {{"contentLength", content_length ? nlohmann::json(*content_length) : nlohmann::json()}}}};
        case Kind::Progress:
            return {{"event", "Progress"}, {"data", {{"chunkLength", chunk_length}}}};
        case Kind::Finished:
            break;
    }
    return {{"event", "Finished"}};
}

// The handler runs inside http_get on the calling thread, so the captured locals need no locking;
// only the stop flag is shared with other threads.
Result<std::vector<std::uint8_t>> download_release(const DownloadRequest& request,
                                                   const DownloadEventSink& on_event) {
    std::vector<std::uint8_t> body;
    bool started = false;
    bool too_large = false;
    bool stopped = false;
    long refused_status = 0;
    auto response = http_get({request.url, "application/octet-stream", request.user_agent, request.timeouts},
                             [&](const HttpResponseInfo& info, std::span<const std::uint8_t> chunk) {
                                 if (request.stop && request.stop->load()) {
                                     stopped = true;
                                     return false;
                                 }
                                 // An error page is not the release: stop before reporting anything.
                                 if (!is_success_status(info.status)) {
                                     refused_status = info.status;
                                     return false;
                                 }
                                 // The announced size is refused before anything is reported; a body
                                 // that outgrows the limit anyway is stopped as soon as it does.
                                 if ((info.content_length && *info.content_length > request.max_bytes) ||
                                     chunk.size() > request.max_bytes - body.size()) {
                                     too_large = true;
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
    // The flags are read before the general failure, since a refused chunk makes http_get report
    // only that the transfer was stopped. The second half catches an error status whose response
    // had no body, where the handler never ran.
    if (refused_status != 0 || (response && !is_success_status(response->status))) {
        const long status = refused_status != 0 ? refused_status : response->status;
        return make_error("download_failed", "the download answered with status " + std::to_string(status));
    }
    if (stopped) return make_error("download_failed", "the download was stopped: the application is ending");
    if (too_large)
        return make_error("download_failed", "the download is larger than the limit of " +
                                                 std::to_string(request.max_bytes) + " bytes");
    if (!response) return make_error("download_failed", response.error().message);
    on_event({DownloadEvent::Kind::Finished, std::nullopt, 0});
    return body;
}

}  // namespace shell::facilities::updater
