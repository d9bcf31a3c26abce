/*
 * Shows a native save dialog without blocking and hands the answer to a callback. A heap-allocated
 * OpenDialog carries the dialog and its callback: it belongs to the signal connection while the
 * dialog is open, then to an idle source that frees it. Each call makes its own, so dialogs share
 * no state.
 */
#include "save_dialog.hpp"

#include <gtk/gtk.h>

#include <memory>

#include "gobject_ptr.hpp"

namespace shell::gtk {

namespace {

struct OpenDialog {
    GObjectPtr<GtkFileChooserNative> dialog;
    std::function<void(std::optional<std::string>)> done;
};

void drop_dialog(gpointer open) {
    std::unique_ptr<OpenDialog>(static_cast<OpenDialog*>(open));
}
// Does no work itself: removing the source makes GLib call drop_dialog.
gboolean release_dialog(gpointer) {
    return G_SOURCE_REMOVE;
}

void on_response(GtkNativeDialog* native, gint response, gpointer data) {
    auto* open = static_cast<OpenDialog*>(data);
    std::optional<std::string> chosen;
    if (response == GTK_RESPONSE_ACCEPT) {
        GCharPtr path(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(native)));
        // `chosen` also stays empty when the accepted file has no local path.
        if (path) chosen = std::string(path.get());
    }
    // Moved out first, because `open` may be freed while the callback runs, for example if it
    // spins a nested main loop.
    auto done = std::move(open->done);
    // The dialog is still emitting this signal; let it go once the loop is back.
    g_signal_handlers_disconnect_by_data(native, data);
    g_idle_add_full(G_PRIORITY_DEFAULT, release_dialog, open, drop_dialog);
    if (done) done(std::move(chosen));
}

}  // namespace

void show_save_dialog(const std::string& preset_name, std::function<void(std::optional<std::string>)> done) {
    auto open = std::make_unique<OpenDialog>();
    open->dialog = GObjectPtr<GtkFileChooserNative>::adopt(
        gtk_file_chooser_native_new(nullptr, nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr));
    open->done = std::move(done);
    GtkNativeDialog* native = GTK_NATIVE_DIALOG(open->dialog.get());
    gtk_native_dialog_set_modal(native, FALSE);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(native), preset_name.c_str());
    // Choosing a file that exists asks first; declining returns to the dialog.
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(native), TRUE);
    g_signal_connect(native, "response", G_CALLBACK(on_response), open.release());
    gtk_native_dialog_show(native);
}

}  // namespace shell::gtk
