#include "asset_scheme.hpp"

#include <libsoup/soup.h>

#include <exception>
#include <memory>
#include <string>

#include "gobject_ptr.hpp"

namespace shell::gtk {

namespace {

// Decoding is work for a core each; two serve the few requests a page makes at once without
// taking the machine from the web processes that wait for them.
constexpr int kWorkers = 2;

// One request on its way through a worker and back.
struct AssetJob {
    GObjectPtr<WebKitURISchemeRequest> request;
    std::string path;
    gint64 took_us = 0;
    platform::AssetResponse answer;
};

void free_bytes(gpointer bytes) {
    std::unique_ptr<Bytes>(static_cast<Bytes*>(bytes));
}

// Hands the body to GLib without copying: the buffer lives until the stream lets go of it.
GObjectPtr<GInputStream> stream_over(Bytes body) {
    auto owned = std::make_unique<Bytes>(std::move(body));
    auto* data = owned->data();
    auto size = owned->size();
    GBytes* bytes = g_bytes_new_with_free_func(data, size, free_bytes, owned.release());
    auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    return stream;
}

// Each request with the time the handler took (lookup and decoding) under the shell's debug
// domain: with the log's own timestamps it shows what a page fetches, in what order, and what the
// serving costs, which is how start-up time is accounted for.
void log_request(const AssetJob& job) {
    if (g_log_writer_default_would_drop(G_LOG_LEVEL_DEBUG, "shell")) return;
    g_log("shell", G_LOG_LEVEL_DEBUG, "asset: %s %d %zu bytes in %" G_GINT64_FORMAT " us", job.path.c_str(),
          job.answer.status, job.answer.body.size(), job.took_us);
}

void answer(AssetJob& job) {
    log_request(job);
    auto& served = job.answer;
    const auto length = static_cast<gint64>(served.body.size());
    auto stream = stream_over(std::move(served.body));
    auto response =
        GObjectPtr<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), length));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(served.status), nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), served.mime_type.c_str());
    // WebAssembly streaming compilation reads the header, not the response's content type.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", served.mime_type.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(job.request.get(), response.get());
}

void run_handler(const platform::AssetHandler& handler, AssetJob& job) {
    const gint64 started_us = g_get_monotonic_time();
    try {
        job.answer = handler(job.path);
    } catch (const std::exception&) {
        // Out of memory, most likely; the page sees a failed load rather than the process ending.
        job.answer = {500, "text/plain", {}};
    }
    job.took_us = g_get_monotonic_time() - started_us;
}

gboolean answer_on_main_thread(gpointer job) {
    answer(*static_cast<AssetJob*>(job));
    return G_SOURCE_REMOVE;
}

void free_job(gpointer job) {
    std::unique_ptr<AssetJob>(static_cast<AssetJob*>(job));
}

}  // namespace

AssetScheme::AssetScheme(WebKitWebContext* context, const std::string& scheme, platform::AssetHandler handler)
    : handler_(std::move(handler)) {
    GErrorOut error;
    pool_.reset(g_thread_pool_new(serve, this, kWorkers, FALSE, error.out()));
    // Without a pool every request is served on the main thread, as it is when a push fails.
    if (error) g_warning("asset requests are served on the main thread: %s", error.message());
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_request, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

AssetScheme::~AssetScheme() = default;

void AssetScheme::on_request(WebKitURISchemeRequest* request, gpointer self) {
    auto* scheme = static_cast<AssetScheme*>(self);
    auto job = std::make_unique<AssetJob>();
    job->request = GObjectPtr<WebKitURISchemeRequest>::add_ref(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    job->path = path ? path : "/";
    if (scheme->pool_ && g_thread_pool_push(scheme->pool_.get(), job.get(), nullptr)) {
        job.release();  // the worker owns it now
        return;
    }
    run_handler(scheme->handler_, *job);
    answer(*job);
}

// On a worker: the handler's work, then the answer goes back to the main loop.
void AssetScheme::serve(gpointer job, gpointer self) {
    run_handler(static_cast<AssetScheme*>(self)->handler_, *static_cast<AssetJob*>(job));
    g_idle_add_full(G_PRIORITY_DEFAULT, answer_on_main_thread, job, free_job);
}

}  // namespace shell::gtk
