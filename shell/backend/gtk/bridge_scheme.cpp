#include "bridge_scheme.hpp"

#include <gio/gunixinputstream.h>
#include <gio/gunixoutputstream.h>
#include <glib-unix.h>
#include <glib/gstdio.h>
#include <libsoup/soup.h>

#include <deque>
#include <memory>
#include <mutex>

#include "gobject_ptr.hpp"
#include "shell/binary_call.hpp"

namespace shell::gtk {

namespace {

// Writes the answer's lines into a pipe whose other end is the response body. Writes are
// asynchronous on the main loop, so neither a slow reader nor a full pipe blocks anyone.
class PipeResponder final : public BinaryResponder, public std::enable_shared_from_this<PipeResponder> {
public:
    PipeResponder(int write_fd, std::function<void(std::function<void()>)> post)
        : stream_(GObjectPtr<GOutputStream>::adopt(g_unix_output_stream_new(write_fd, TRUE))),
          post_(std::move(post)) {}

    void emit(const nlohmann::json& event) override {
        enqueue(nlohmann::json{{"event", event}}.dump() + "\n", false);
    }

    void finish(const CommandResult& result) override {
        nlohmann::json line =
            result ? nlohmann::json{{"ok", *result}}
                   : nlohmann::json{
                         {"error", {{"code", result.error().code}, {"message", result.error().message}}}};
        enqueue(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n", true);
    }

    // A line that announces the length, then the bytes as they are.
    void finish_bytes(std::string bytes) override {
        enqueue(nlohmann::json{{"bytes", bytes.size()}}.dump() + "\n", false);
        enqueue(std::move(bytes), true);
    }

private:
    void enqueue(std::string line, bool last) {
        {
            std::lock_guard lock(mutex_);
            if (finished_) return;
            finished_ = last;
            queue_.push_back(std::move(line));
        }
        post_([self = shared_from_this()] { self->pump(); });
    }

    // Main thread only.
    void pump() {
        if (writing_) return;
        std::lock_guard lock(mutex_);
        if (queue_.empty()) {
            if (finished_ && !closed_) {
                closed_ = true;
                g_output_stream_close(stream_.get(), nullptr, nullptr);
            }
            return;
        }
        writing_ = true;
        current_ = std::move(queue_.front());
        queue_.pop_front();
        auto* keep = std::make_unique<std::shared_ptr<PipeResponder>>(shared_from_this())
                         .release();  // on_written frees
        g_output_stream_write_all_async(stream_.get(), current_.data(), current_.size(), G_PRIORITY_DEFAULT,
                                        nullptr, on_written, keep);
    }

    static void on_written(GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::shared_ptr<PipeResponder>> self(
            static_cast<std::shared_ptr<PipeResponder>*>(data));
        GErrorOut error;
        g_output_stream_write_all_finish(G_OUTPUT_STREAM(source), result, nullptr, error.out());
        (*self)->writing_ = false;
        if (error) {  // the page went away: drop the rest
            std::lock_guard lock((*self)->mutex_);
            (*self)->queue_.clear();
            (*self)->finished_ = true;
        }
        (*self)->pump();
    }

    GObjectPtr<GOutputStream> stream_;
    std::function<void(std::function<void()>)> post_;
    std::mutex mutex_;
    std::deque<std::string> queue_;
    std::string current_;
    bool finished_ = false;
    bool closed_ = false;
    bool writing_ = false;
};

// JSON calls stay small; a binary call (a model's bytes) may be much larger. A body past its
// limit is refused, never cut short.
Result<std::string> read_body(WebKitURISchemeRequest* request) {
    GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
    if (!body) return std::string();
    auto owned = GObjectPtr<GInputStream>::adopt(body);
    return read_call_body([body](char* into, std::size_t size) {
        return static_cast<std::ptrdiff_t>(g_input_stream_read(body, into, size, nullptr, nullptr));
    });
}

void on_request(WebKitURISchemeRequest* request, gpointer user_data) {
    const auto& channel = *static_cast<const BridgeChannel*>(user_data);
    platform::BridgeRequest call;
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    call.method = method ? method : "GET";
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        if (const char* origin = soup_message_headers_get_one(headers, "Origin")) call.origin = origin;
        if (const char* referrer = soup_message_headers_get_one(headers, "Referer")) call.referrer = referrer;
    }
    const char* path = webkit_uri_scheme_request_get_path(request);
    call.path = path ? path : "";
    if (auto body = read_body(request))
        call.body = std::move(*body);
    else
        call.body_error = body.error();
    call.window_label = channel.window_label(webkit_uri_scheme_request_get_web_view(request));

    int fds[2];
    GErrorOut error;
    const auto fail = [&] {
        auto gerror = GErrorPtr(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, error.message()));
        webkit_uri_scheme_request_finish_error(request, gerror.get());
    };
    if (!g_unix_open_pipe(fds, FD_CLOEXEC, error.out())) return fail();
    // The engine reads the answer on the main loop, the same loop that writes it: a blocking
    // write larger than the pipe (64 KiB) would wait for a reader that cannot run, and the call
    // and the whole window would hang. Non-blocking, each write takes what fits and the rest
    // waits on the loop for the pipe to drain.
    if (!g_unix_set_fd_nonblocking(fds[1], TRUE, error.out())) {
        g_close(fds[0], nullptr);
        g_close(fds[1], nullptr);
        return fail();
    }
    auto body = GObjectPtr<GInputStream>::adopt(g_unix_input_stream_new(fds[0], TRUE));
    auto response =
        GObjectPtr<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(body.get(), -1));
    webkit_uri_scheme_response_set_content_type(response.get(), "application/x-ndjson");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", "application/x-ndjson");
    // Only the application's own pages may read an answer; a foreign frame learns nothing.
    if (call.origin && *call.origin == channel.asset_origin)
        soup_message_headers_append(headers, "Access-Control-Allow-Origin", call.origin->c_str());
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());

    auto responder = std::make_shared<PipeResponder>(fds[1], channel.post);
    channel.handler(std::move(call), std::move(responder));
}

}  // namespace

void register_bridge_scheme(WebKitWebContext* context, const BridgeChannel* channel) {
    webkit_web_context_register_uri_scheme(context, channel->scheme.c_str(), on_request,
                                           const_cast<BridgeChannel*>(channel), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, channel->scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, channel->scheme.c_str());
}

void add_bridge_scripts(WebKitUserContentManager* manager, const std::vector<std::string>& scripts,
                        const std::string& asset_origin) {
    const std::string pattern = asset_origin + "/*";
    const char* allow[] = {pattern.c_str(), nullptr};
    for (const auto& source : scripts) {
        WebKitUserScript* script =
            webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
        webkit_user_content_manager_add_script(manager, script);
        webkit_user_script_unref(script);
    }
}

}  // namespace shell::gtk
