#pragma once
#include <glib.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "shell/platform/backend.hpp"

namespace shell::gtk {

// The asset origin's scheme on a web context: served from the table, treated by the engine as
// secure and CORS-enabled (not "local": module scripts would fail their CORS check).
//
// Lookup and decoding run on worker threads and the answer is handed to the engine back on the
// main thread, where its requests live: decoding a large asset (the viewer's kits are 6 MB of
// script) takes tens of milliseconds, on a busy machine hundreds, and on the main thread it held
// every window's drawing and every page's bridge calls for as long. The handler is therefore
// called from those threads, several requests at once.
class AssetScheme {
public:
    AssetScheme(WebKitWebContext* context, const std::string& scheme, platform::AssetHandler handler);
    // Waits for the requests still being decoded; their answers are never delivered.
    ~AssetScheme();
    AssetScheme(const AssetScheme&) = delete;
    AssetScheme& operator=(const AssetScheme&) = delete;

private:
    struct PoolDeleter {
        void operator()(GThreadPool* pool) const { g_thread_pool_free(pool, FALSE, TRUE); }
    };

    static void on_request(WebKitURISchemeRequest* request, gpointer self);
    static void serve(gpointer job, gpointer self);

    platform::AssetHandler handler_;
    std::unique_ptr<GThreadPool, PoolDeleter> pool_;
};

}  // namespace shell::gtk
