#pragma once
#include <functional>
#include <optional>
#include <string>

namespace shell {

struct LogicalSize {
    int width = 0;
    int height = 0;
};

// Download progress as the web view reports it to a window's download handler.
struct DownloadRequested {
    std::string url;
    std::string destination;  // where the web view intends to write; the handler may change it
};

struct DownloadFinished {
    std::string url;
    std::optional<std::string> path;  // the downloaded file, when the web view knows it
    bool success = false;
};

struct DownloadHandler {
    // Returns false to cancel the download.
    std::function<bool(DownloadRequested&)> requested;
    std::function<void(const DownloadFinished&)> finished;
};

// What a window is created with. Anything left unset keeps the platform's default.
struct WindowSpec {
    std::string label;
    std::string page;  // path of an asset, e.g. "index.html"
    std::string title;
    LogicalSize inner_size{800, 600};
    std::optional<LogicalSize> min_inner_size;
    std::optional<DownloadHandler> downloads;
};

}  // namespace shell
