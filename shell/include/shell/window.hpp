#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace shell {

struct LogicalSize {
    int width = 0;
    int height = 0;
};

// Download progress as the web view reports it to a window's download handler.
struct DownloadRequested {
    std::string url;
    std::string suggested_name;  // the page's or server's name for the file, made safe as a file name
    // A free name in the download folder, so that nothing the user has is replaced; the handler
    // may change it, and the download fails rather than replace a file that appears meanwhile.
    std::string destination;
};

struct DownloadFinished {
    std::string url;
    std::string suggested_name;       // as in DownloadRequested, before any number made it free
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
    // A page in any of the window's frames asked for a new window (a link with target "_blank",
    // window.open) with this address. The shell never opens one; without this the request is
    // dropped.
    std::function<void(const std::string& url)> new_window_requested;
    // Local files another program (a file manager) dropped on the window, in order. The pages see
    // the drop's events without the files; the owner decides what the pages may read of them.
    std::function<void(const std::vector<std::string>& paths)> files_dropped;
};

}  // namespace shell
