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

// JSON calls stay small; a binary call (a model's bytes) may be much larger. Reading stops past
// the limit, and the cut body then fails to parse.
constexpr std::size_t kMaxJsonBody = std::size_t{16} << 20;
constexpr std::size_t kReadChunk = std::size_t{1} << 20;

void answer(const BridgeChannel& channel, WebKitURISchemeRequest* request, platform::BridgeRequest call) {
    int fds[2];
    GErrorOut error;
    const auto fail = [&] {
        auto gerror = GErrorPtr(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, error.message()));
        webkit_uri_scheme_request_finish_error(request, gerror.get());
    };
    if (!g_unix_open_pipe(fds, FD_CLOEXEC, error.out())) return fail();
    // The engine reads the answer on the main loop, the same loop that writes it: a blocking
    // write larger than the pipe would wait for a reader that cannot run. Non-blocking, each
    // write takes what fits and the rest waits for the pipe to drain.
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

// The request's body is fed to its stream from the main loop, so a blocking read there waits for
// data that can only come once the read returns: a body larger than one pipe's worth never
// arrives. The body is read in chunks on the main loop instead, and the call runs once it is
// whole. The read owns the request and the stream until then.
class BodyRead {
public:
    static void start(const BridgeChannel& channel, WebKitURISchemeRequest* request,
                      platform::BridgeRequest call) {
        auto stream = GObjectPtr<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request));
        auto read = std::unique_ptr<BodyRead>(
            new BodyRead(channel, GObjectPtr<WebKitURISchemeRequest>::add_ref(request), std::move(stream),
                         std::move(call)));
        if (!read->stream_) return finish(std::move(read));
        next(std::move(read));
    }

private:
    BodyRead(const BridgeChannel& channel, GObjectPtr<WebKitURISchemeRequest> request,
             GObjectPtr<GInputStream> stream, platform::BridgeRequest call)
        : channel_(channel),
          request_(std::move(request)),
          stream_(std::move(stream)),
          call_(std::move(call)) {}

    static void next(std::unique_ptr<BodyRead> read) {
        auto& body = read->call_.body;
        if (body.size() - read->filled_ < kReadChunk) body.resize(read->filled_ + kReadChunk);
        GInputStream* stream = read->stream_.get();
        char* into = body.data() + read->filled_;
        g_input_stream_read_async(stream, into, kReadChunk, G_PRIORITY_DEFAULT, nullptr, on_read,
                                  read.release());  // on_read takes it back
    }

    static void on_read(GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<BodyRead> read(static_cast<BodyRead*>(data));
        GErrorOut error;
        const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, error.out());
        if (error) g_warning("bridge: reading a request body failed: %s", error.message());
        if (n <= 0) return finish(std::move(read));
        read->filled_ += static_cast<std::size_t>(n);
        const std::string_view so_far(read->call_.body.data(), read->filled_);
        const std::size_t limit = is_binary_call(so_far) ? kMaxBinaryCallBytes : kMaxJsonBody;
        if (read->filled_ > limit) return finish(std::move(read));  // no call carries this much
        next(std::move(read));
    }

    static void finish(std::unique_ptr<BodyRead> read) {
        read->call_.body.resize(read->filled_);
        answer(read->channel_, read->request_.get(), std::move(read->call_));
    }

    const BridgeChannel& channel_;
    GObjectPtr<WebKitURISchemeRequest> request_;
    GObjectPtr<GInputStream> stream_;
    platform::BridgeRequest call_;
    std::size_t filled_ = 0;
};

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
    call.window_label = channel.window_label(webkit_uri_scheme_request_get_web_view(request));
    BodyRead::start(channel, request, std::move(call));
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
