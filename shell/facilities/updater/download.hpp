#pragma once
// Downloading a release into memory while reporting its progress.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "http_client.hpp"
#include "shell/result.hpp"

namespace shell::facilities::updater {

struct DownloadEvent {
    enum class Kind { Started, Progress, Finished };
    Kind kind = Kind::Started;
    std::optional<std::uint64_t> content_length;  // Started
    std::uint64_t chunk_length = 0;               // Progress

    // {"event":"Started","data":{"contentLength":N|null}}, {"event":"Progress","data":{"chunkLength":N}},
    // {"event":"Finished"}
    nlohmann::json to_json() const;
};

// Called on the downloading thread, one event at a time, in order: Started when the first chunk
// has arrived, a Progress per chunk, Finished after the last one.
using DownloadEventSink = std::function<void(const DownloadEvent&)>;

struct DownloadRequest {
    std::string url;
    std::string user_agent;
    std::uint64_t max_bytes = 0;
    HttpTimeouts timeouts;
    // Set when the application is ending: the transfer stops at its next chunk.
    const std::atomic<bool>* stop = nullptr;
};

// GET with Accept "application/octet-stream". Fails with "download_failed" on a failed, cut-off or
// stalled request, a status outside 200-299 (named in the message) or a body larger than
// `max_bytes` (announced or received); no Finished is reported then.
Result<std::vector<std::uint8_t>> download_release(const DownloadRequest& request,
                                                   const DownloadEventSink& on_event);

}  // namespace shell::facilities::updater
