#include "download_handler.hpp"

#include <filesystem>
#include <optional>
#include <string>

#include "shell/downloads.hpp"

namespace tarvela {

shell::DownloadHandler make_download_handler(shell::AppHandle app) {
    shell::DownloadHandler handler;
    handler.requested = [](shell::DownloadRequested&) { return true; };
    handler.finished = [app](const shell::DownloadFinished& event) {
        if (!event.success || !event.path) return;
        const std::filesystem::path downloaded(*event.path);
        // The page's own name, not the numbered one the download folder needed.
        std::string preset =
            event.suggested_name.empty() ? shell::suggested_download_name(downloaded) : event.suggested_name;
        app.save_dialog(std::move(preset), [app, downloaded](std::optional<std::string> chosen) {
            if (!chosen) return;
            // Copying a large file must not stall the window. The outcome is not
            // reported: a failed move leaves the file where it was.
            app.runtime().spawn([downloaded, to = std::filesystem::path(*chosen)] {
                (void)shell::move_download(downloaded, to);
            });
        });
    };
    return handler;
}

}  // namespace tarvela
