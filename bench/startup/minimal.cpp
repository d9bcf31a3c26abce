// The yardstick of the start-up bench: the least a WebKitGTK program does to show one page of
// its own, a static page from a custom scheme in one window. It prints "page loaded" on standard
// error once the web view reports the page loaded, as the application's diagnostics do.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <memory>

namespace {

constexpr char kPage[] =
    "<!doctype html><html lang=\"es\"><head><meta charset=\"utf-8\"><title>Mínimo</title></head>"
    "<body><p>Página estática</p></body></html>";

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using Owned = std::unique_ptr<T, GObjectUnref>;

void serve_page(WebKitURISchemeRequest* request, gpointer) {
    Owned<GInputStream> stream(g_memory_input_stream_new_from_data(kPage, sizeof kPage - 1, nullptr));
    webkit_uri_scheme_request_finish(request, stream.get(), sizeof kPage - 1, "text/html");
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    std::fprintf(stderr, "page loaded: %s\n", webkit_web_view_get_uri(view));
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    Owned<WebKitWebContext> context(webkit_web_context_new());
    webkit_web_context_register_uri_scheme(context.get(), "bench", serve_page, nullptr, nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(
        webkit_web_context_get_security_manager(context.get()), "bench");

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);  // owned by GTK's toplevel list
    gtk_window_set_default_size(GTK_WINDOW(window), 1400, 900);
    GtkWidget* view = webkit_web_view_new_with_context(context.get());  // owned by the window
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bench://localhost/index.html");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
