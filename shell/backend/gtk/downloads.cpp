#include "downloads.hpp"

#include <memory>
#include <string>

#include "shell/downloads.hpp"

namespace shell::gtk {

namespace {

// What one download needs to remember between its signals; lives as long as the download.
struct Watch {
    DownloadHandler handler;
    std::string suggested_name;
    bool failed = false;
};

constexpr const char* kWatchKey = "shell-download-watch";

void drop_watch(gpointer watch) {
    std::unique_ptr<Watch>(static_cast<Watch*>(watch));
}

std::string download_folder() {
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (!folder) return g_get_home_dir();
    // A configured folder may not exist yet on a new account; browsers make it.
    g_mkdir_with_parents(folder, 0700);
    return folder;
}

// Every download gets its destination from here, never the web view's own choice: that one
// replaces a file of the same name.
gboolean on_decide_destination(WebKitDownload* download, gchar* suggested_name, gpointer data) {
    auto* watch = static_cast<Watch*>(data);
    watch->suggested_name = safe_download_name(suggested_name ? suggested_name : "");
    const auto free_path = free_download_path(download_folder(), watch->suggested_name);
    if (!free_path) {
        webkit_download_cancel(download);
        return TRUE;
    }
    const gchar* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    DownloadRequested event{uri ? uri : "", watch->suggested_name, free_path->string()};
    if (watch->handler.requested && !watch->handler.requested(event)) {
        webkit_download_cancel(download);
        return TRUE;
    }
    GErrorOut error;
    GCharPtr destination(g_filename_to_uri(event.destination.c_str(), nullptr, error.out()));
    if (!destination) {
        webkit_download_cancel(download);
        return TRUE;
    }
    // A file that takes the name between the check and the write fails the download instead.
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, destination.get());
    return TRUE;
}

void on_failed(WebKitDownload*, GError*, gpointer data) {
    static_cast<Watch*>(data)->failed = true;
}

// Also emitted after `failed`; only the flag tells the two apart.
void on_finished(WebKitDownload* download, gpointer data) {
    auto* watch = static_cast<Watch*>(data);
    if (!watch->handler.finished) return;
    const gchar* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    DownloadFinished event;
    event.url = uri ? uri : "";
    event.suggested_name = watch->suggested_name;
    event.success = !watch->failed;
    if (const gchar* destination = webkit_download_get_destination(download)) {
        GCharPtr path(g_filename_from_uri(destination, nullptr, nullptr));
        if (path) event.path = std::string(path.get());
    }
    watch->handler.finished(event);
    // After the handler, so that whatever it started (a save dialog) is logged before this line.
    g_log("shell", G_LOG_LEVEL_DEBUG, "download %s: %s", watch->failed ? "failed" : "finished",
          event.url.c_str());
}

}  // namespace

void DownloadRouter::attach(WebKitWebContext* context, DownloadHandlerLookup lookup) {
    lookup_ = std::move(lookup);
    started_ = SignalConnection(context,
                                g_signal_connect(context, "download-started", G_CALLBACK(on_started), this));
}

void DownloadRouter::on_started(WebKitWebContext*, WebKitDownload* download, gpointer self) {
    auto* router = static_cast<DownloadRouter*>(self);
    WebKitWebView* view = webkit_download_get_web_view(download);
    auto handler = view && router->lookup_ ? router->lookup_(view) : std::nullopt;
    if (!handler) return;
    // The handler is copied per download: it keeps working if its window closes meanwhile.
    auto owned = std::make_unique<Watch>();
    owned->handler = std::move(*handler);
    Watch* watch = owned.get();
    g_object_set_data_full(G_OBJECT(download), kWatchKey, owned.release(), drop_watch);
    // The watch is freed with the download, after its handlers are gone.
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), watch);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), watch);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), watch);
}

}  // namespace shell::gtk
