/*
 * Holds the state that GTK and WebKit callbacks reach through a raw pointer: the static handlers
 * receive the backend as `self` and cast it back. The object must therefore stay at one address
 * while its connections and sources exist. Call initialize successfully before run; create_window
 * works only once run has activated the application.
 */
#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <vector>

#include "asset_scheme.hpp"
#include "bridge_scheme.hpp"
#include "downloads.hpp"
#include "gobject_ptr.hpp"
#include "shell/platform/backend.hpp"
#include "web_window.hpp"

namespace shell::gtk {

class GtkBackend final : public platform::Backend {
public:
    GtkBackend();
    ~GtkBackend() override;

    Result<void> initialize(const platform::BackendOptions& options) override;
    int run(platform::LoopEvents& events) override;
    Result<void> create_window(const WindowSpec& spec) override;
    void post(std::function<void()> task) override;
    void quit(int exit_code) override;
    void debug(std::string_view message) override;
    void save_file_dialog(const std::string& preset_name,
                          std::function<void(std::optional<std::string>)> done) override;

private:
    static void on_activate(GtkApplication* app, gpointer self);
    static void on_shutdown(GtkApplication* app, gpointer self);
    static gboolean on_terminate_signal(gpointer self);
    static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session,
                                      gpointer self);
    static WebKitWebView* on_automation_create_view(WebKitAutomationSession* session, gpointer self);

    void window_closed(WebWindow* window);
    WebWindow* main_window() const;
    std::string label_of(WebKitWebView* view) const;

    platform::BackendOptions options_;
    // Set only while run is executing; window_closed and on_shutdown test it because it is null at
    // other times.
    platform::LoopEvents* events_ = nullptr;
    GObjectPtr<GtkApplication> application_;
    GObjectPtr<WebKitWebContext> web_context_;
    std::unique_ptr<AssetScheme> assets_;
    GObjectPtr<WebKitUserContentManager> user_content_;
    BridgeChannel bridge_;
    DownloadRouter downloads_;
    // In order of creation, which main_window relies on.
    std::vector<std::unique_ptr<WebWindow>> windows_;
    std::vector<SignalConnection> connections_;
    // Ids of the SIGTERM and SIGINT sources, which run adds and the destructor removes.
    std::vector<guint> signal_sources_;
    int exit_code_ = 0;
    bool activated_ = false;
};

}  // namespace shell::gtk
