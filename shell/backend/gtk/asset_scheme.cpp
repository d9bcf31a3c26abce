#include "asset_scheme.hpp"

#include <libsoup/soup.h>

#include <memory>
#include <string>

#include "gobject_ptr.hpp"

namespace shell::gtk {

namespace {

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
void log_request(const char* path, const platform::AssetResponse& answer, gint64 started_us) {
    if (g_log_writer_default_would_drop(G_LOG_LEVEL_DEBUG, "shell")) return;
    const gint64 took_us = g_get_monotonic_time() - started_us;
    g_log("shell", G_LOG_LEVEL_DEBUG, "asset: %s %d %zu bytes in %" G_GINT64_FORMAT " us", path,
          answer.status, answer.body.size(), took_us);
}

void on_request(WebKitURISchemeRequest* request, gpointer user_data) {
    const auto& handler = *static_cast<const platform::AssetHandler*>(user_data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    const gint64 started_us = g_get_monotonic_time();
    platform::AssetResponse answer = handler(path ? path : "/");
    log_request(path ? path : "/", answer, started_us);

    const auto length = static_cast<gint64>(answer.body.size());
    auto stream = stream_over(std::move(answer.body));
    auto response =
        GObjectPtr<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), length));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status), nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), answer.mime_type.c_str());
    // WebAssembly streaming compilation reads the header, not the response's content type.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", answer.mime_type.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const std::string& scheme,
                           const platform::AssetHandler* handler) {
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_request,
                                           const_cast<platform::AssetHandler*>(handler), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace shell::gtk
