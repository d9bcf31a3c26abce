/*
 * Runs the application on a GTK main loop and keeps its web windows. Control goes from initialize,
 * which builds the application object, to run, whose activate signal sets up the web context,
 * schemes and downloads and then reports ready; until the context exists, create_window answers
 * with an error. The windows share one context and one content manager, and each reports its
 * closing through a hook that removes it from the list. Work posted with post runs on the loop,
 * and quit stores the exit code that run and the exit events pass on.
 */
#include "gtk_backend.hpp"

#include <glib-unix.h>

#include <algorithm>
#include <csignal>
#include <string>

#include "asset_scheme.hpp"
#include "save_dialog.hpp"

#define SHELL_LOG_DOMAIN "shell"

namespace shell::gtk {

namespace {

GObjectPtr<WebKitWebContext> make_web_context(const std::string& identifier) {
    // Local storage and caches persist per user, under directories named after the identifier.
    GCharPtr data_dir(g_build_filename(g_get_user_data_dir(), identifier.c_str(), nullptr));
    GCharPtr cache_dir(g_build_filename(g_get_user_cache_dir(), identifier.c_str(), nullptr));
    auto manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
        "base-data-directory", data_dir.get(), "base-cache-directory", cache_dir.get(), nullptr));
    // The context takes its own reference to the manager, so the local one can go at return.
    return GObjectPtr<WebKitWebContext>::adopt(
        webkit_web_context_new_with_website_data_manager(manager.get()));
}

GObjectPtr<GdkPixbuf> pixbuf_from(const WindowIcon& icon) {
    // Four bytes per pixel with no row padding: a 16 by 16 icon must hold exactly 1024 bytes.
    // Another size, or no data, gives an empty pointer, and on_activate then sets no default icon.
    if (icon.rgba.size() != std::size_t{icon.width} * icon.height * 4 || icon.rgba.empty()) return {};
    // The pixels are borrowed, not copied, so the icon's buffer must outlive the pixbuf;
    // on_activate passes the copy held in `options_`.
    GBytes* bytes = g_bytes_new_static(icon.rgba.data(), icon.rgba.size());
    auto pixbuf = GObjectPtr<GdkPixbuf>::adopt(
        gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                  static_cast<int>(icon.height), static_cast<int>(icon.width * 4)));
    g_bytes_unref(bytes);
    return pixbuf;
}

void run_posted(gpointer task) {
    (*static_cast<std::function<void()>*>(task))();
}
gboolean run_posted_once(gpointer task) {
    run_posted(task);
    return G_SOURCE_REMOVE;
}
// GLib calls this when the source is destroyed, whether or not the task has run, so the function
// object is freed once in both cases.
void free_posted(gpointer task) {
    std::unique_ptr<std::function<void()>>(static_cast<std::function<void()>*>(task));
}

}  // namespace

GtkBackend::GtkBackend() = default;

GtkBackend::~GtkBackend() {
    // The sources carry a raw pointer to this object, so they go first. The windows follow while
    // the context and content manager they were built with still exist.
    for (guint source : signal_sources_) g_source_remove(source);
    windows_.clear();
    connections_.clear();
}

Result<void> GtkBackend::initialize(const platform::BackendOptions& options) {
    options_ = options;
    // gtk_application_new returns null for an invalid id; checking first turns that into an error
    // the caller can read.
    if (!g_application_id_is_valid(options_.identifier.c_str()))
        return make_error("invalid_identifier",
                          "'" + options_.identifier + "' is not a valid application id");
    // Every start is its own instance: a second copy opens its own window.
    application_ = GObjectPtr<GtkApplication>::adopt(
        gtk_application_new(options_.identifier.c_str(), G_APPLICATION_NON_UNIQUE));
    connections_.emplace_back(
        application_.get(), g_signal_connect(application_.get(), "activate", G_CALLBACK(on_activate), this));
    connections_.emplace_back(
        application_.get(), g_signal_connect(application_.get(), "shutdown", G_CALLBACK(on_shutdown), this));
    return {};
}

int GtkBackend::run(platform::LoopEvents& events) {
    events_ = &events;
    // A plain SIGTERM or SIGINT would skip the exit event; close the windows instead.
    signal_sources_.push_back(g_unix_signal_add(SIGTERM, on_terminate_signal, this));
    signal_sources_.push_back(g_unix_signal_add(SIGINT, on_terminate_signal, this));
    // The shell reads its own switches; GApplication sees only the program name.
    char program[] = "shell";
    char* argv[] = {program, nullptr};
    int status = g_application_run(G_APPLICATION(application_.get()), 1, argv);
    events_ = nullptr;
    // A failure status from GApplication wins; otherwise the code given to quit is returned, so
    // status 0 after quit(3) gives 3.
    return status != 0 ? status : exit_code_;
}

void GtkBackend::on_activate(GtkApplication*, gpointer self) {
    auto* backend = static_cast<GtkBackend*>(self);
    // Activate can be emitted more than once; a second pass would replace the context that open
    // windows use and announce ready again.
    if (backend->activated_) return;
    backend->activated_ = true;

    if (auto icon = pixbuf_from(backend->options_.default_window_icon))
        gtk_window_set_default_icon(icon.get());
    // Schemes must be registered before the first view exists.
    backend->web_context_ = make_web_context(backend->options_.identifier);
    backend->assets_ = std::make_unique<AssetScheme>(
        backend->web_context_.get(), backend->options_.asset_scheme, backend->options_.assets);
    // Made even without a bridge, because create_window hands it to each window.
    backend->user_content_ = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    if (backend->options_.bridge) {
        // Registration receives the address of `bridge_`, so the fields are filled first and the
        // member has to stay in place while the scheme is in use.
        backend->bridge_.scheme = backend->options_.bridge_scheme;
        backend->bridge_.asset_origin = backend->options_.asset_origin();
        backend->bridge_.handler = backend->options_.bridge;
        backend->bridge_.window_label = [backend](WebKitWebView* view) { return backend->label_of(view); };
        backend->bridge_.post = [backend](std::function<void()> task) { backend->post(std::move(task)); };
        register_bridge_scheme(backend->web_context_.get(), &backend->bridge_);
        add_bridge_scripts(backend->user_content_.get(), backend->options_.bridge_scripts,
                           backend->options_.asset_origin());
    }
    backend->downloads_.attach(backend->web_context_.get(),
                               [backend](WebKitWebView* view) -> std::optional<DownloadHandler> {
                                   // The list is searched when a download starts, so windows
                                   // created after this set-up are found too.
                                   for (const auto& window : backend->windows_)
                                       if (window->view() == view) return window->downloads();
                                   return std::nullopt;
                               });
    if (backend->options_.automation) {
        webkit_web_context_set_automation_allowed(backend->web_context_.get(), TRUE);
        backend->connections_.emplace_back(backend->web_context_.get(),
                                           g_signal_connect(backend->web_context_.get(), "automation-started",
                                                            G_CALLBACK(on_automation_started), self));
    }
    // Keep the loop alive through the set-up step, which creates the first window.
    g_application_hold(G_APPLICATION(backend->application_.get()));
    backend->events_->ready();
    g_application_release(G_APPLICATION(backend->application_.get()));
}

void GtkBackend::on_shutdown(GtkApplication*, gpointer self) {
    auto* backend = static_cast<GtkBackend*>(self);
    // The shutdown signal is emitted inside g_application_run, before run clears `events_`.
    if (backend->events_) backend->events_->exit(backend->exit_code_);
}

// GLib dispatches this from the main loop, not from inside the signal handler, so it may call GTK.
// Staying connected keeps the source id valid for the destructor's g_source_remove.
gboolean GtkBackend::on_terminate_signal(gpointer self) {
    static_cast<GtkBackend*>(self)->quit(0);
    return G_SOURCE_CONTINUE;
}

void GtkBackend::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    auto* backend = static_cast<GtkBackend*>(self);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, backend->options_.identifier.c_str());
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), self);
}

// The session drives the main window's view; it never opens views of its own.
WebKitWebView* GtkBackend::on_automation_create_view(WebKitAutomationSession*, gpointer self) {
    auto* window = static_cast<GtkBackend*>(self)->main_window();
    return window ? window->view() : nullptr;
}

// An empty result means that no window in the list shows the view.
std::string GtkBackend::label_of(WebKitWebView* view) const {
    for (const auto& window : windows_)
        if (window->view() == view) return window->label();
    return {};
}

// This is the oldest window still listed: new ones are appended and erasing keeps the order. With
// A and then B open, closing A makes B the main window.
WebWindow* GtkBackend::main_window() const {
    return windows_.empty() ? nullptr : windows_.front().get();
}

Result<void> GtkBackend::create_window(const WindowSpec& spec) {
    if (!web_context_) return make_error("not_ready", "windows can be created once the loop is ready");
    const bool exists = std::any_of(windows_.begin(), windows_.end(),
                                    [&](const auto& w) { return w->label() == spec.label; });
    if (exists) return make_error("window_exists", "a window labelled '" + spec.label + "' already exists");

    std::string page = spec.page;
    // The join below adds its own slash, so one leading slash is dropped: "/a.html" and "a.html"
    // both end in "/a.html", and an empty page gives the origin followed by "/".
    if (!page.empty() && page.front() == '/') page.erase(0, 1);
    const std::string url = options_.asset_origin() + "/" + page;
    WebWindow::Hooks hooks{[this](WebWindow* window) { window_closed(window); },
                           // The start-up bench and the diagnostics read this line.
                           [this](WebWindow* window, const std::string& uri) {
                               debug("page loaded: " + window->label() + " " + uri);
                           }};
    windows_.push_back(std::make_unique<WebWindow>(application_.get(), web_context_.get(),
                                                   user_content_.get(), spec, url, options_.automation,
                                                   std::move(hooks)));
    return {};
}

void GtkBackend::window_closed(WebWindow* window) {
    if (events_) {
        events_->window_event(window->label());
        // The closing window is still in the list here, so a size of 1 means it is the last. With
        // two open, closing one sends only window_event.
        if (windows_.size() == 1) events_->exit_requested(exit_code_);
    }
    // The window is gone from the screen; GtkApplication ends the loop after its last window.
    auto it =
        std::find_if(windows_.begin(), windows_.end(), [&](const auto& w) { return w.get() == window; });
    // Called from the window's own destroy handler, which touches nothing after this returns.
    if (it != windows_.end()) windows_.erase(it);
}

// The task runs in a later turn of the loop, even when posted from the main thread. GLib owns it
// after release(), and free_posted takes it back. The default priority puts it ahead of GTK's
// redraws and ordinary idle work.
void GtkBackend::post(std::function<void()> task) {
    auto owned = std::make_unique<std::function<void()>>(std::move(task));
    g_idle_add_full(G_PRIORITY_DEFAULT, run_posted_once, owned.release(), free_posted);
}

void GtkBackend::quit(int exit_code) {
    // Stored first, because window_closed and on_shutdown report this value while the windows
    // close and the loop ends.
    exit_code_ = exit_code;
    for (auto& window : windows_) window->close();
    // Without windows (or if a close is refused) the loop still has to end.
    if (application_) g_application_quit(G_APPLICATION(application_.get()));
}

void GtkBackend::save_file_dialog(const std::string& preset_name,
                                  std::function<void(std::optional<std::string>)> done) {
    debug("save dialog: " + preset_name);
    show_save_dialog(preset_name, std::move(done));
}

void GtkBackend::debug(std::string_view message) {
    // A string_view need not end in a null byte, hence the explicit length. Passing the text as an
    // argument also keeps percent signs in it from being read as a format.
    g_log(SHELL_LOG_DOMAIN, G_LOG_LEVEL_DEBUG, "%.*s", static_cast<int>(message.size()), message.data());
}

}  // namespace shell::gtk

namespace shell::platform {

std::unique_ptr<Backend> make_platform_backend() {
    return std::make_unique<gtk::GtkBackend>();
}

}  // namespace shell::platform
