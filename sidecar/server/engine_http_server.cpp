#include "server/engine_http_server.hpp"

#include <charconv>
#include <cstdio>
#include <memory>

#include "server/body_inflater.hpp"
#include "server/connection_stream.hpp"
#include "server/refusal_text.hpp"
#include "server/request_guard.hpp"
#include "server/request_head.hpp"

namespace ifc_sidecar {

namespace {

// The library runs what it accepts through a task queue; ours hands each socket on at once, and
// the scheduler decides when a worker takes it.
class HandOnAtOnce final : public httplib::TaskQueue {
public:
    explicit HandOnAtOnce(ConnectionScheduler& scheduler) : scheduler_(scheduler) {}
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override { scheduler_.stop(); }

private:
    ConnectionScheduler& scheduler_;
};

// The methods whose body the library reads before a route runs.
bool reads_body(std::string_view method) {
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

std::optional<std::size_t> length_of(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    std::size_t length = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), length);
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return length;
}

RequestHead guard_view(const RequestHeadFields& fields) {
    return RequestHead{fields.method, fields.find("Host").value_or(""), fields.find("Origin"),
                       fields.find("Content-Length"), fields.has("Transfer-Encoding")};
}

AfterRequest refuse(ConnectionStream& stream, const RequestHeadFields& fields, int status,
                    std::string_view text, const std::string& reason) {
    std::fprintf(stderr, "ifc-sidecar: refused %.*s %.*s: %s\n", static_cast<int>(fields.method.size()),
                 fields.method.data(), static_cast<int>(fields.target.size()), fields.target.data(),
                 reason.c_str());
    const auto answer = plain_text_answer(status, text);
    (void)stream.write(answer.data(), answer.size());
    return AfterRequest::Linger;
}

}  // namespace

EngineHttpServer::EngineHttpServer(const HttpLimits& limits)
    : limits_(limits), scheduler_(limits_, [this](Connection& connection) { return serve(connection); }) {
    // The library deletes the queue it is given when it stops listening.
    new_task_queue = [this] { return std::make_unique<HandOnAtOnce>(scheduler_).release(); };
    set_payload_max_length(limits_.max_body_bytes);
    // What the library says in its Keep-Alive header.
    set_keep_alive_max_count(limits_.keep_alive_max_requests);
    set_keep_alive_timeout(
        std::chrono::duration_cast<std::chrono::seconds>(limits_.keep_alive_timeout).count());
}

EngineHttpServer::~EngineHttpServer() {
    scheduler_.stop();
}

void EngineHttpServer::guard_requests(int port) {
    port_ = port;
    install_request_guard(*this, port, limits_.max_body_bytes);
}

void EngineHttpServer::serve_connection(int fd) {
    scheduler_.adopt(fd);
}

bool EngineHttpServer::process_and_close_socket(socket_t sock) {
    serve_connection(sock);
    return true;
}

AfterRequest EngineHttpServer::serve(Connection& connection) {
    const std::string_view head(connection.received.data(), connection.head_bytes);
    const auto fields = parse_request_head(head);
    const auto announced = fields ? length_of(fields->find("Content-Length")) : std::nullopt;
    ConnectionStream stream(connection, limits_, announced.value_or(0));
    // The bytes this request takes on the connection; unknown when its length is not announced.
    std::optional<std::size_t> request_bytes;
    if (announced) request_bytes = head.size() + *announced;
    if (!fields || !fields->has("Content-Length")) request_bytes = head.size();
    if (fields && fields->has("Transfer-Encoding")) request_bytes.reset();

    const auto encoding = fields ? body_encoding(fields->find("Content-Encoding")) : BodyEncoding::Identity;
    // A request the guard refuses goes to the library as it came, and the guard answers it.
    if (encoding != BodyEncoding::Identity && reads_body(fields->method) &&
        !refuse_request(guard_view(*fields), port_, limits_.max_body_bytes)) {
        if (encoding == BodyEncoding::Unsupported)
            return refuse(stream, *fields, 415, kUnsupportedEncodingText,
                          "Content-Encoding " + std::string(*fields->find("Content-Encoding")));
        std::string compressed;
        stream.skip(head.size());
        // The guard has seen a valid Content-Length within the limit.
        if (!stream.take(compressed, announced.value_or(0))) return AfterRequest::Close;
        const auto measured = measure_inflated(compressed, limits_.max_body_bytes);
        if (measured.verdict == InflatedSize::TooLarge)
            return refuse(
                stream, *fields, 413, kTooLargeText,
                "a body that decompresses past " + std::to_string(limits_.max_body_bytes) + " bytes");
        if (measured.verdict == InflatedSize::Damaged)
            return refuse(stream, *fields, 400, kDamagedBodyText, "a damaged compressed body");
        stream.replace_request(head_with_length(head, {"Content-Encoding", "Content-Length"}, measured.bytes),
                               std::make_unique<BodyInflater>(std::move(compressed)));
        // Read whole from the connection already: whatever the library leaves of it is dropped.
        request_bytes = stream.taken();
    }

    const bool last = ++connection.requests >= limits_.keep_alive_max_requests;
    bool closed = false;
    const bool answered = process_request(stream, last, closed, nullptr);
    if (!answered || closed || last) return AfterRequest::Close;
    // The whole request, and nothing of the next, was read: the connection can carry another.
    if (request_bytes && stream.taken() == *request_bytes) return AfterRequest::KeepOpen;
    return AfterRequest::Linger;
}

}  // namespace ifc_sidecar
