#pragma once
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>

#include "gobject_ptr.hpp"
#include "shell/window.hpp"

namespace shell::gtk {

// The download handler of the window that shows `view`, if it has one.
using DownloadHandlerLookup = std::function<std::optional<DownloadHandler>(WebKitWebView* view)>;

// Every view of a web context starts its downloads through the context; this hands each one to
// the handler of the window whose view started it, also for downloads started inside frames.
class DownloadRouter {
public:
    void attach(WebKitWebContext* context, DownloadHandlerLookup lookup);

private:
    static void on_started(WebKitWebContext* context, WebKitDownload* download, gpointer self);

    DownloadHandlerLookup lookup_;
    SignalConnection started_;
};

}  // namespace shell::gtk
