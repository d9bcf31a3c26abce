#pragma once
// Files another program drops on a web view. The web view hands a drop from outside to its pages
// without the files (a page may not learn paths), so the window's owner learns them here: the
// local files of a drop that came from another program and was let go over the view.
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "gobject_ptr.hpp"

namespace shell::gtk {

class FileDropWatch {
public:
    using Handler = std::function<void(const std::vector<std::string>& paths)>;
    FileDropWatch(GtkWidget* view, Handler handler);
    ~FileDropWatch();
    FileDropWatch(const FileDropWatch&) = delete;
    FileDropWatch& operator=(const FileDropWatch&) = delete;

private:
    static void on_data_received(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                                 GtkSelectionData* data, guint info, guint time, gpointer self);
    static gboolean on_drop(GSignalInvocationHint* hint, guint count, const GValue* values, gpointer self);

    GtkWidget* view_;
    Handler handler_;
    // What the drag under way offers, read when the view asked for it while the pointer moved.
    GdkDragContext* offered_by_ = nullptr;  // compared only, never dereferenced
    std::vector<std::string> offered_;
    SignalConnection data_received_;
    guint drop_signal_ = 0;
    gulong drop_hook_ = 0;
};

}  // namespace shell::gtk
