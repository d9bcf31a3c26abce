#include "file_drops.hpp"

#include <utility>

namespace shell::gtk {

namespace {

// The local paths in a text/uri-list, in order: file: addresses on this machine only.
std::vector<std::string> local_paths_from_uri_list(const char* uri_list) {
    std::vector<std::string> paths;
    if (!uri_list) return paths;
    GStrvPtr uris(g_uri_list_extract_uris(uri_list));
    for (char** uri = uris.get(); uri && *uri; ++uri) {
        char* host = nullptr;
        GCharPtr path(g_filename_from_uri(*uri, &host, nullptr));
        GCharPtr host_owned(host);
        // Another machine's file is not a file here, whatever its path says.
        if (!path || (host && g_ascii_strcasecmp(host, "localhost") != 0)) continue;
        paths.emplace_back(path.get());
    }
    return paths;
}

}  // namespace

FileDropWatch::FileDropWatch(GtkWidget* view, Handler handler) : view_(view), handler_(std::move(handler)) {
    data_received_ = SignalConnection(
        view_, g_signal_connect(view_, "drag-data-received", G_CALLBACK(on_data_received), this));
    // The view's own drop handler ends the signal's emission, so a handler connected after it
    // would never run; an emission hook runs before every handler.
    drop_signal_ = g_signal_lookup("drag-drop", GTK_TYPE_WIDGET);
    drop_hook_ = g_signal_add_emission_hook(drop_signal_, 0, on_drop, this, nullptr);
}

FileDropWatch::~FileDropWatch() {
    if (drop_hook_) g_signal_remove_emission_hook(drop_signal_, drop_hook_);
}

void FileDropWatch::on_data_received(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data,
                                     guint, guint, gpointer self) {
    auto* watch = static_cast<FileDropWatch*>(self);
    if (gtk_selection_data_get_target(data) != gdk_atom_intern_static_string("text/uri-list")) return;
    // A drag that started in one of our own pages carries what the page wrote, which a page must
    // never turn into access to a file.
    if (gtk_drag_get_source_widget(context) != nullptr) return;
    const guchar* raw = gtk_selection_data_get_data(data);
    const gint length = gtk_selection_data_get_length(data);
    const std::string list = raw && length > 0 ? std::string(reinterpret_cast<const char*>(raw), length) : "";
    watch->offered_by_ = context;
    watch->offered_ = local_paths_from_uri_list(list.c_str());
}

gboolean FileDropWatch::on_drop(GSignalInvocationHint*, guint count, const GValue* values, gpointer self) {
    auto* watch = static_cast<FileDropWatch*>(self);
    if (count < 2 || g_value_get_object(&values[0]) != watch->view_) return TRUE;
    auto* context = static_cast<GdkDragContext*>(g_value_get_object(&values[1]));
    auto paths = std::exchange(watch->offered_, {});
    if (context == watch->offered_by_ && !paths.empty()) watch->handler_(paths);
    watch->offered_by_ = nullptr;
    return TRUE;  // stay connected
}

}  // namespace shell::gtk
