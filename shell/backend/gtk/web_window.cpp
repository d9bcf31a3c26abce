/*
 * Builds a GTK window around one WebKit view and follows both through their signals until the
 * window is gone. The constructor makes the widgets, connects the handlers with this object as
 * their data, and only then starts the load. However the window ends, GTK's "destroy" signal leads
 * to on_destroy, which clears the pointers and tells the owner; the destructor is the exception
 * and tears the window down without that report. The remaining handlers report finished loads,
 * hand requests for new windows to the owner and refuse navigation to local files.
 */
#include "web_window.hpp"

namespace shell::gtk {

WebWindow::WebWindow(GtkApplication* application, WebKitWebContext* context,
                     WebKitUserContentManager* content, const WindowSpec& spec, const std::string& start_url,
                     bool controlled_by_automation, Hooks hooks)
    : label_(spec.label),
      downloads_(spec.downloads),
      new_window_requested_(spec.new_window_requested),
      hooks_(std::move(hooks)) {
    window_ = gtk_application_window_new(application);
    gtk_window_set_title(GTK_WINDOW(window_), spec.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), spec.inner_size.width, spec.inner_size.height);
    if (spec.min_inner_size) {
        // Only the minimum size is flagged below, so GTK ignores the zeros in the other fields.
        GdkGeometry hints{};
        hints.min_width = spec.min_inner_size->width;
        hints.min_height = spec.min_inner_size->height;
        gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
    }

    // These three properties can be set only while the view is being constructed, hence
    // g_object_new with all of them at once.
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                         content, "is-controlled-by-automation", controlled_by_automation,
                                         nullptr));
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

    // Each handler receives the raw this pointer, so no connection may outlive the object. They
    // are all made before the load starts, so its first events are not missed.
    destroy_ = SignalConnection(window_, g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this));
    view_close_ = SignalConnection(view_, g_signal_connect(view_, "close", G_CALLBACK(on_view_close), this));
    create_ = SignalConnection(view_, g_signal_connect(view_, "create", G_CALLBACK(on_create), this));
    load_changed_ =
        SignalConnection(view_, g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this));
    decide_policy_ =
        SignalConnection(view_, g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this));

    if (spec.files_dropped) file_drops_.emplace(GTK_WIDGET(view_), spec.files_dropped);

    webkit_web_view_load_uri(view_, start_url.c_str());
    gtk_widget_show_all(window_);
}

WebWindow::~WebWindow() {
    // The connections go first: with destroy_ still in place, gtk_widget_destroy would call
    // on_destroy and the closed hook on an object half way through destruction. After on_destroy
    // has run, window_ is null and there is nothing left to destroy.
    destroy_.reset();
    view_close_.reset();
    create_.reset();
    load_changed_.reset();
    decide_policy_.reset();
    file_drops_.reset();
    if (window_) gtk_widget_destroy(window_);
}

void WebWindow::close() {
    // This is a request, as if the user had pressed the close button. window_ stays set until
    // "destroy" arrives.
    if (window_) gtk_window_close(GTK_WINDOW(window_));
}

void WebWindow::on_destroy(GtkWidget*, gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    window->destroy_.reset();
    window->view_close_.reset();
    window->create_.reset();
    window->load_changed_.reset();
    window->decide_policy_.reset();
    window->file_drops_.reset();
    window->window_ = nullptr;
    window->view_ = nullptr;
    // The hook comes last, when view() already returns null, and nothing in the object is touched
    // after it.
    if (window->hooks_.closed) window->hooks_.closed(window);
}

// A page's window.close() and the end of an automation session arrive here.
void WebWindow::on_view_close(WebKitWebView*, gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    // Destroys the window outright, without the close request that close() makes. on_destroy runs
    // inside this call.
    if (window->window_) gtk_widget_destroy(window->window_);
}

void WebWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    if (event != WEBKIT_LOAD_FINISHED || !window->hooks_.page_loaded) return;
    const gchar* uri = webkit_web_view_get_uri(view);
    // A null address becomes "", since a std::string cannot be built from a null pointer.
    window->hooks_.page_loaded(window, uri ? uri : "");
}

// A link with target "_blank" or window.open, from any frame. The request's address goes to the
// window's owner; no view is ever returned, so no window of ours appears.
GtkWidget* WebWindow::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const gchar* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (uri && *uri && window->new_window_requested_) window->new_window_requested_(uri);
    return nullptr;
}

// A file dropped where no page takes it makes the web view navigate to it, and the window's pages
// would be gone: no frame of ours ever goes to a local file.
gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer) {
    // Response decisions fall through to WebKit's default handling. The cast below is valid only
    // for the two types let through here.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
    const gchar* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (!uri || g_ascii_strncasecmp(uri, "file:", 5) != 0) return FALSE;
    // The backend's log domain, so that G_MESSAGES_DEBUG=shell shows it with the run events.
    g_log("shell", G_LOG_LEVEL_DEBUG, "navigation to a local file refused: %s", uri);
    // Ignoring cancels the navigation, and TRUE stops the signal before the default handler can
    // decide otherwise.
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

}  // namespace shell::gtk
