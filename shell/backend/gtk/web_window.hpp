#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>

#include "file_drops.hpp"
#include "gobject_ptr.hpp"
#include "shell/window.hpp"

namespace shell::gtk {

// One top-level window holding one web view. The window owns itself on screen; this object
// watches it and reports when it has gone.
class WebWindow {
public:
    struct Hooks {
        std::function<void(WebWindow*)> closed;
        std::function<void(WebWindow*, const std::string& uri)> page_loaded;
    };

    WebWindow(GtkApplication* application, WebKitWebContext* context, WebKitUserContentManager* content,
              const WindowSpec& spec, const std::string& start_url, bool controlled_by_automation,
              Hooks hooks);
    ~WebWindow();
    WebWindow(const WebWindow&) = delete;
    WebWindow& operator=(const WebWindow&) = delete;

    const std::string& label() const { return label_; }
    WebKitWebView* view() const { return view_; }
    const std::optional<DownloadHandler>& downloads() const { return downloads_; }
    void close();

private:
    static void on_destroy(GtkWidget* widget, gpointer self);
    static void on_view_close(WebKitWebView* view, gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
    static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);

    std::string label_;
    std::optional<DownloadHandler> downloads_;
    std::function<void(const std::string&)> new_window_requested_;
    Hooks hooks_;
    GtkWidget* window_ = nullptr;    // owned by GTK's toplevel list while it is on screen
    WebKitWebView* view_ = nullptr;  // owned by the window
    SignalConnection destroy_;
    SignalConnection view_close_;
    SignalConnection create_;
    SignalConnection load_changed_;
    SignalConnection decide_policy_;
    std::optional<FileDropWatch> file_drops_;
};

}  // namespace shell::gtk
