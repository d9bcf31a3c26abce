// The updater's requests against a real HTTPS server on the loopback address.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>

#include "https_test_server.hpp"
#include "shell/app.hpp"
#include "shell/context.hpp"
#include "updater/download.hpp"
#include "updater/http_client.hpp"
#include "updater/update_check.hpp"
#include "updater/updater.hpp"
#include "updater/updater_facility.hpp"
#include "updater/updater_operations.hpp"

namespace shell::testing::updater {
namespace {

using nlohmann::json;
using namespace shell::facilities::updater;

// Passed in by both the check and the download tests and compared with the header the test server
// saw, so the text must reach the wire unchanged.
const std::string kUserAgent = "shell-updater/1.0.0";

// The running version is 0.5.9 in the check tests, so the versions in the table below are measured
// against that. The platform keys come out as windows-x86_64-nsis and then windows-x86_64, as the
// platform_not_found text shows. manifest() offers just the second one, so a found update also
// proves that the general key is tried after the specific one.
CheckRequest check_request(std::vector<std::string> endpoints) {
    return {std::move(endpoints),
            {kUserAgent, 1024 * 1024, {}},
            *SemVer::parse("0.5.9"),
            platform_keys({OsFamily::Windows, "x86_64"}, InstallerKind::Nsis)};
}

// The URL and signature only have to be present for the manifest to parse. The tests that use this
// manifest stop at the check, or end in a failure, before either would be used.
// UpdateFlow::publish builds one that can really be installed.
std::string manifest(const std::string& version) {
    return json{
        {"version", version},
        {"platforms", {{"windows-x86_64", {{"url", "https://127.0.0.1/setup.exe"}, {"signature", "c2ln"}}}}}}
        .dump();
}

// What the check makes of one answer of the update endpoint.
std::string check_outcome(int status, const std::string& body) {
    // A new server for each call keeps the answer of one table row away from the next. The handler
    // holds references to status and body, which outlive the server because they are parameters.
    HttpsServer server;
    server.routes().Get("/descargas/latest.json", [&](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        // An empty body leaves the response without content and without a content type, which is
        // what the 204 row and the rows with a bare error status need.
        if (!body.empty()) res.set_content(body, "application/json");
    });
    server.start();
    const auto result = check_for_update(check_request({server.url("/descargas/latest.json")}));
    // The result has two layers: the outer one tells failure from success, the inner one tells an
    // update from none. Both are flattened into one string, so a table row can state its outcome
    // as "code: message", "update 0.6.0" or "none".
    if (!result) return result.error().code + ": " + result.error().message;
    return *result ? "update " + (*result)->manifest.version.to_string() : "none";
}

TEST(UpdateCheck, AnswersOfTheUpdateEndpoint) {
    // 0.5.10 counts as newer than 0.5.9 because the parts are compared as numbers, while
    // 0.5.9-rc.1 comes before 0.5.9 and is no update. The 404 row carries a good manifest to show
    // that the status decides before the body is looked at. The last two rows mark the size limit:
    // 1048577 bytes fail, and exactly 1048576 pass, since JSON ignores the spaces that pad the
    // manifest.
    const struct {
        int status;
        std::string body;
        std::string outcome;
    } cases[] = {
        {204, "", "none"},
        {200, manifest("0.6.0"), "update 0.6.0"},
        {203, manifest("v0.5.10"), "update 0.5.10"},
        {200, manifest("0.5.9"), "none"},
        {200, manifest("0.5.9-rc.1"), "none"},
        {200,
         R"({"version": "0.6.0", "platforms": {"linux-x86_64": {"url": "https://x/y", "signature": "s"}}})",
         "platform_not_found: the update manifest has no download for windows-x86_64-nsis, windows-x86_64"},
        {200, "<html>not json</html>", "invalid_manifest: invalid update manifest: the body is not JSON"},
        {200, R"({"version": "0.6"})",
         "invalid_manifest: invalid update manifest: \"0.6\" is not a semantic version"},
        {404, manifest("0.6.0"), "check_failed: the update endpoint answered with status 404"},
        {500, "", "check_failed: the update endpoint answered with status 500"},
        {302, "",
         "check_failed: the update endpoint answered with status 302"},  // a redirect without a target
        {200, std::string(1024 * 1024 + 1, ' '),
         "check_failed: the update endpoint answered with more than the limit of 1048576 bytes"},
        {200, manifest("0.6.0") + std::string(1024 * 1024 - manifest("0.6.0").size(), ' '), "update 0.6.0"},
    };
    // The cut to 80 characters keeps the bodies of a megabyte out of a failure message.
    for (const auto& c : cases)
        EXPECT_EQ(check_outcome(c.status, c.body), c.outcome) << c.status << " " << c.body.substr(0, 80);
}

TEST(UpdateCheck, SendsAcceptAndUserAgentAndFollowsHttpsRedirects) {
    HttpsServer server;
    // The target URL is built when the request arrives, by which time the server has started and
    // its port is known.
    server.routes().Get("/old.json", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(server.url("/descargas/latest.json"));
    });
    server.routes().Get("/descargas/latest.json", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(manifest("0.6.0"), "application/json");
    });
    server.start();
    const auto result = check_for_update(check_request({server.url("/old.json")}));
    ASSERT_TRUE(result) << result.error().message;
    // The line before rules out a failed check; this one rules out a check that succeeded but
    // found nothing newer.
    ASSERT_TRUE(*result);
    const auto seen = server.seen();
    // One request for the old address and one for the target. Index 1 is the request made after
    // the redirect, so the header checks below show that Accept and User-Agent are sent again
    // there.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].path, "/descargas/latest.json");
    EXPECT_EQ(seen[1].accept, "application/json");
    EXPECT_EQ(seen[1].user_agent, kUserAgent);
}

TEST(UpdateCheck, TriesTheNextEndpointWhenOneFails) {
    HttpsServer server;
    server.routes().Get("/broken.json",
                        [](const httplib::Request&, httplib::Response& res) { res.status = 503; });
    server.routes().Get("/latest.json", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(manifest("0.6.0"), "application/json");
    });
    server.start();
    // The order of the list matters: the endpoint answering 503 comes first, so success means that
    // its failure did not end the check.
    const auto result =
        check_for_update(check_request({server.url("/broken.json"), server.url("/latest.json")}));
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_TRUE(*result);
}

// Every way of reaching the endpoint without verified HTTPS fails the request.
TEST(UpdateCheck, RefusesAnythingButVerifiedHttps) {
    const auto& pki = TestPki::get();
    // Registers the route before starting the server. The trusted server gets its extra redirect
    // route before it is passed in here.
    const auto serve = [](HttpsServer& server) {
        server.routes().Get("/latest.json", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(manifest("0.6.0"), "application/json");
        });
        server.start();
    };
    // The first server uses its default certificate, and the other two are given certificates that
    // the updater has to refuse. All three would serve the same good manifest, so a refusal cannot
    // come from the content.
    HttpsServer trusted, untrusted(pki.rogue_cert, pki.rogue_key),
        misnamed(pki.misnamed_cert, pki.misnamed_key);
    serve(untrusted);
    serve(misnamed);
    httplib::Server plain;
    // The logger runs on the plain server's own threads, so additions to the list are made under
    // this lock.
    std::mutex plain_mutex;
    std::vector<std::string> plain_seen;
    // Called for every request the plain server reads, whatever it answers.
    plain.set_logger([&](const httplib::Request& req, const httplib::Response&) {
        std::lock_guard lock(plain_mutex);
        plain_seen.push_back(req.path);
    });
    plain.Get("/latest.json", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(manifest("0.6.0"), "application/json");
    });
    // Binding is split from listening because the port has to be known before plain_url and the
    // redirect to it can be built.
    const int plain_port = plain.bind_to_any_port("127.0.0.1");
    ASSERT_GT(plain_port, 0);
    // listen_after_bind blocks until stop() is called, hence a thread of its own.
    std::thread plain_thread([&] { plain.listen_after_bind(); });
    const std::string plain_url = "http://127.0.0.1:" + std::to_string(plain_port) + "/latest.json";
    trusted.routes().Get(
        "/to-http", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(plain_url); });
    serve(trusted);

    // In order: a certificate from the rogue pair, a certificate for another name, plain HTTP
    // asked for directly, and plain HTTP reached through a redirect from a server that does pass
    // verification.
    const std::string urls[] = {untrusted.url("/latest.json"), misnamed.url("/latest.json"), plain_url,
                                trusted.url("/to-http")};
    for (const auto& url : urls) {
        // One URL per request, so that no other endpoint can make up for the one under test.
        const auto result = check_for_update(check_request({url}));
        EXPECT_FALSE(result) << url;
        if (!result) {
            EXPECT_EQ(result.error().code, "check_failed") << url;
        }
    }
    // Proof that the plain server answers whoever asks it: the updater's refusal is its own.
    httplib::Client probe("127.0.0.1", plain_port);
    // There is no route for this path, so the answer is a 404. That is enough, because the
    // client's result is true for any response that arrives, and the logger notes the path.
    ASSERT_TRUE(probe.Get("/probe"));
    // Stopping and joining come before the list is read: once the listening thread has ended, no
    // logger call can still add to it, and the comparison below needs no lock.
    plain.stop();
    plain_thread.join();
    // Neither the plain address nor the redirect to it was ever asked for; the TLS servers that
    // fail verification never see a request either.
    EXPECT_EQ(plain_seen, std::vector<std::string>{"/probe"});
    EXPECT_TRUE(untrusted.seen().empty());
    EXPECT_TRUE(misnamed.seen().empty());
    // The single request is the one for /to-http. It shows that the redirect was really received
    // and then not followed, rather than the connection failing earlier.
    EXPECT_EQ(trusted.seen().size(), 1u);
}

// What a download told its event callback, boiled down to what the tests compare.
struct Recorded {
    // Event names in order of arrival, taken from the JSON form of the events.
    std::vector<std::string> kinds;
    // Empty both when Started gave no size and when there was no Started at all; a test that cares
    // about the difference looks at kinds.
    std::optional<std::uint64_t> announced;
    // The sum of the chunk lengths reported by the Progress events, which has to match the body
    // and not the announced size.
    std::uint64_t received = 0;
};

// Runs one download against a server of its own, with respond filling in the answer. The events
// are returned and the body or error goes through out, so that a caller can check both even when
// the download fails.
Recorded record_download(const std::function<void(httplib::Response&)>& respond,
                         Result<std::vector<std::uint8_t>>* out, std::uint64_t max_bytes = 1024 * 1024) {
    HttpsServer server;
    server.routes().Get("/setup.exe", [&](const httplib::Request&, httplib::Response& res) { respond(res); });
    server.start();
    Recorded recorded;
    *out = download_release({server.url("/setup.exe"), kUserAgent, max_bytes, {}},
                            [&](const DownloadEvent& event) {
                                // The event name and the chunk length are read from the JSON, the
                                // announced size from the struct, so the tests cover the
                                // serialised form along with the fields.
                                const auto j = event.to_json();
                                recorded.kinds.push_back(j.at("event"));
                                if (event.kind == DownloadEvent::Kind::Started)
                                    recorded.announced = event.content_length;
                                if (event.kind == DownloadEvent::Kind::Progress)
                                    recorded.received += j.at("data").at("chunkLength").get<std::uint64_t>();
                            });
    const auto seen = server.seen();
    // at() throws when no request was recorded, so a download that never reached the server cannot
    // pass unnoticed.
    EXPECT_EQ(seen.at(0).accept, "application/octet-stream");
    EXPECT_EQ(seen.at(0).user_agent, kUserAgent);
    return recorded;
}

// Asks for at least one Progress: {"Started", "Finished"} has two entries and is refused. Any
// other name between the ends, such as a second Started, is refused as well.
bool kinds_are_started_progress_finished(const std::vector<std::string>& kinds) {
    if (kinds.size() < 3 || kinds.front() != "Started" || kinds.back() != "Finished") return false;
    return std::all_of(kinds.begin() + 1, kinds.end() - 1,
                       [](const std::string& k) { return k == "Progress"; });
}

// 200000 bytes with a pattern that repeats every 251 bytes. As 251 is a prime, the pattern does
// not line up with buffers sized in powers of two, so a chunk that is lost, doubled or out of
// place changes the comparison. The first byte is zero, which would expose code that treats the
// body as a C string.
const std::string kPayload = [] {
    std::string s;
    for (int i = 0; i < 200000; ++i) s += static_cast<char>(i * 7 % 251);
    return s;
}();

TEST(Download, ReportsStartedProgressFinishedWithTheAnnouncedSize) {
    // Starts out as an empty success only because a Result needs some value; record_download
    // overwrites it.
    Result<std::vector<std::uint8_t>> body = std::vector<std::uint8_t>{};
    const auto recorded = record_download(
        [](httplib::Response& res) { res.set_content(kPayload, "application/octet-stream"); }, &body);
    ASSERT_TRUE(body) << body.error().message;
    EXPECT_EQ(*body, bytes_of(kPayload));
    EXPECT_TRUE(kinds_are_started_progress_finished(recorded.kinds));
    // More than three events means at least two Progress events between Started and Finished.
    EXPECT_GT(recorded.kinds.size(), 3u);  // the body came in several chunks
    EXPECT_EQ(recorded.announced, kPayload.size());
    EXPECT_EQ(recorded.received, kPayload.size());
}

// Chunked transfer: the size is unknown, or (with a stray Content-Length) smaller than the body.
void serve_chunked(httplib::Response& res, const char* announced) {
    if (announced) res.set_header("Content-Length", announced);
    res.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
        // Four writes of 50000 bytes make up the 200000. Each write takes a full step, so the size
        // of kPayload must remain a multiple of 50000 or the last one would read past its end.
        for (std::size_t at = 0; at < kPayload.size(); at += 50000) sink.write(kPayload.data() + at, 50000);
        // Sends the closing chunk; without it the client could not tell that the body is complete.
        sink.done();
        return true;
    });
}

TEST(Download, UnknownOrUnderstatedSizes) {
    // (A Content-Length that is not a number never gets this far: the HTTP client refuses the
    // response.)
    for (const char* announced : {static_cast<const char*>(nullptr), "1000"}) {
        Result<std::vector<std::uint8_t>> body = std::vector<std::uint8_t>{};
        const auto recorded =
            record_download([&](httplib::Response& res) { serve_chunked(res, announced); }, &body);
        ASSERT_TRUE(body) << body.error().message;
        EXPECT_EQ(*body, bytes_of(kPayload));
        EXPECT_TRUE(kinds_are_started_progress_finished(recorded.kinds));
        EXPECT_EQ(recorded.received, kPayload.size());
        // The announced size is passed on as it came, but it does not bound the body: 1000 bytes
        // are promised, 200000 arrive, and the download still succeeds with all of them.
        const auto expected = announced ? std::optional<std::uint64_t>(1000) : std::nullopt;
        EXPECT_EQ(recorded.announced, expected) << (announced ? announced : "none");
    }
}

TEST(Download, AnErrorStatusFailsWithoutEvents) {
    Result<std::vector<std::uint8_t>> body = std::vector<std::uint8_t>{};
    const auto recorded = record_download(
        [](httplib::Response& res) {
            // The error page has a body of its own, so the empty event list below shows that the
            // status is judged before any of the body is reported.
            res.status = 404;
            res.set_content("<html>no está</html>", "text/html");
        },
        &body);
    ASSERT_FALSE(body);
    EXPECT_EQ(body.error().code, "download_failed");
    EXPECT_EQ(body.error().message, "the download answered with status 404");
    EXPECT_TRUE(recorded.kinds.empty());
}

TEST(Download, ACutOffTransferFailsWithoutFinished) {
    Result<std::vector<std::uint8_t>> body = std::vector<std::uint8_t>{};
    const auto recorded = record_download(
        [](httplib::Response& res) {
            // Announces the whole payload, sends half of it and drops the connection.
            res.set_content_provider(kPayload.size(), "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         // The first call has offset 0 and writes 100000 bytes.
                                         // The second has offset 100000, which is half of the
                                         // payload, and returning false makes the server give up
                                         // the connection with the other half still owed.
                                         if (offset >= kPayload.size() / 2) return false;
                                         sink.write(kPayload.data() + offset, kPayload.size() / 2);
                                         return true;
                                     });
        },
        &body);
    ASSERT_FALSE(body);
    EXPECT_EQ(body.error().code, "download_failed");
    // The headers were in order, so Started has already gone out when the connection breaks. What
    // must not follow is Finished, which would tell the listener that the body is whole.
    ASSERT_FALSE(recorded.kinds.empty());
    EXPECT_EQ(recorded.kinds.front(), "Started");
    EXPECT_NE(recorded.kinds.back(), "Finished");
}

// Opened by the test (or after a minute, so that a transfer nobody stops still ends).
class Gate {
public:
    ~Gate() { open(); }
    // The gate is never closed again, so a wait() that begins after this returns at once.
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        // The condition is checked on each wake-up, so a spurious one does not let the caller
        // through. Whether the gate opened or the minute ran out is not reported; callers go on in
        // the same way in both cases.
        changed_.wait_for(lock, std::chrono::minutes(1), [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// A loopback port that completes TCP connections and then says nothing (no TLS handshake) until
// the test ends, or a minute has passed.
class SilentPort {
public:
    // The address is left with port 0, so the system picks a free one and getsockname reads it
    // back. Nothing here calls accept: the kernel completes connections for a listening socket by
    // itself, which is how a client gets connected and then hears nothing.
    SilentPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(fd_, 8) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot open the silent port");
        // The port comes back in network byte order and has to be converted before it goes into a
        // URL.
        port_ = ntohs(address.sin_port);
        // After the gate opens the connections are dropped, which ends a transfer that nothing
        // else ended with an error other than a time-out.
        thread_ = std::thread([this] {
            // Keeps the listening socket open until the destructor opens the gate, or for the
            // gate's minute at most.
            gate_.wait();
            ::close(fd_);
        });
    }
    // Opening first is what lets the join return promptly; the other way round, it would sit out
    // the rest of the gate's minute.
    ~SilentPort() {
        gate_.open();
        thread_.join();
    }
    // The scheme is https, so the updater starts a TLS handshake that never gets an answer.
    std::string url(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    int fd_ = -1;
    int port_ = 0;
    Gate gate_;
    std::thread thread_;
};

// The limits end every transfer whose server will not: too much, too slow, or nothing at all.
// A server that stalls lets the transfer go on to success after a minute, so a missing time-out
// shows as a wrong result, not as a hang.
TEST(TransferLimits, EndOversizedAndStalledTransfersWithAFailure) {
    constexpr std::uint64_t kLimit = 100000;
    // One second each, far below the minute after which the stalling servers give way, so the
    // time-outs always have their turn first.
    const HttpTimeouts quick{std::chrono::seconds(1), std::chrono::seconds(1)};
    // One byte over the limit, 100001 in all, the smallest body that has to be refused. Like the
    // manifest below, it is declared before the server because the handlers hold references to it.
    const std::string big(kLimit + 1, 'x');
    // The stalling route sends a genuine manifest, so that without a time-out fetch_manifest would
    // succeed after a minute and fail the test.
    const std::string release_manifest = manifest("0.6.0");
    HttpsServer server;
    Gate stalled;
    // set_content sends the length in a header, so here the excess is visible before the body
    // starts.
    server.routes().Get("/announced-too-big", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(big, "application/octet-stream");
    });
    server.routes().Get("/growing-too-big", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream", [&](size_t, httplib::DataSink& sink) {
            // No length is announced here, so only counting the received bytes can reveal the
            // excess. Ten writes of 10000 bytes reach the limit exactly, and the eleventh adds the
            // single byte that breaks it.
            for (std::size_t at = 0; at < big.size(); at += 10000)
                sink.write(big.data() + at, std::min<std::size_t>(10000, big.size() - at));
            sink.done();
            return true;
        });
    });
    server.routes().Get("/stalls", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(
            release_manifest.size(), "application/json", [&](size_t offset, size_t, httplib::DataSink& sink) {
                // The first call sends 10 bytes, so that the transfer is under way. The next call,
                // at offset 10, waits at the gate before it sends the rest.
                if (offset == 0) {
                    sink.write(release_manifest.data(), 10);
                } else {
                    stalled.wait();
                    sink.write(release_manifest.data() + offset, release_manifest.size() - offset);
                }
                return true;
            });
    });
    server.start();
    SilentPort silent;

    const struct {
        std::string url;
        // Only a fragment, because the same row has to match the failure of the check and that of
        // the download.
        std::string message;  // a part of the failure's text
    } cases[] = {
        {server.url("/announced-too-big"), "limit of 100000 bytes"},
        {server.url("/growing-too-big"), "limit of 100000 bytes"},
        {server.url("/stalls"), "too slow"},
        {silent.url("/latest.json"), "timeout"},  // the TLS handshake never ends
    };
    for (const auto& c : cases) {
        // Each URL is fetched twice, once as a manifest and once as a release, since both ways
        // have to keep the same limits while giving different error codes.
        const auto checked = fetch_manifest(c.url, {kUserAgent, kLimit, quick});
        EXPECT_FALSE(checked) << c.url;
        if (!checked) {
            EXPECT_EQ(checked.error().code, "check_failed") << c.url;
            EXPECT_NE(checked.error().message.find(c.message), std::string::npos)
                << c.url << ": " << checked.error().message;
        }
        std::vector<std::string> kinds;
        const auto downloaded = download_release(
            {c.url, kUserAgent, kLimit, quick},
            [&](const DownloadEvent& event) { kinds.push_back(event.to_json().at("event")); });
        EXPECT_FALSE(downloaded) << c.url;
        if (!downloaded) {
            EXPECT_EQ(downloaded.error().code, "download_failed") << c.url;
            EXPECT_NE(downloaded.error().message.find(c.message), std::string::npos)
                << c.url << ": " << downloaded.error().message;
        }
        // Started and some Progress may well have been reported before the limit struck, so only
        // the absence of Finished is required.
        EXPECT_TRUE(std::find(kinds.begin(), kinds.end(), "Finished") == kinds.end()) << c.url;
    }
    // Just under the limit is fine.
    const auto within = download_release({server.url("/announced-too-big"), kUserAgent, kLimit + 1, quick},
                                         [](const DownloadEvent&) {});
    ASSERT_TRUE(within) << within.error().message;
    // The body has 100001 bytes and the limit is now 100001 as well: a body exactly as large as
    // the limit is accepted.
    EXPECT_EQ(within->size(), kLimit + 1);
}

// A server that sends a byte a second never stalls; the deadline on the whole transfer ends it all
// the same, long before the trickle would have ended by itself.
TEST(TransferLimits, ADeadlineEndsATransferThatTricklesOn) {
    // Also the number of bytes the route announces. The first goes out at once and the others a
    // second apart, so an undisturbed transfer would take about 29 seconds.
    constexpr int kTrickleSeconds = 30;
    // The last value is the deadline for the whole transfer. At 2 seconds it is well below the
    // other two, so neither of those can be what ends the trickle.
    const HttpTimeouts deadline{std::chrono::seconds(5), std::chrono::seconds(30), std::chrono::seconds(2)};
    HttpsServer server;
    server.routes().Get("/trickle", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(kTrickleSeconds, "application/json",
                                 [&](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset > 0) std::this_thread::sleep_for(std::chrono::seconds(1));
                                     // Passes on whether the write worked, so the handler ends
                                     // once the client has hung up instead of trickling on to the
                                     // end.
                                     return sink.write(" ", 1);
                                 });
    });
    server.start();
    // A stalled transfer is reported as "too slow" in the test above, so this wording tells the
    // deadline apart from the stall limit.
    const auto within_deadline = [](const Error& error) {
        return error.message.find("timed out") != std::string::npos;
    };
    // The limit of 1000 bytes is far above the 30 on offer, which rules out size as the reason for
    // the failure.
    const auto checked = fetch_manifest(server.url("/trickle"), {kUserAgent, 1000, deadline});
    ASSERT_FALSE(checked) << "the whole trickle was taken";
    EXPECT_EQ(checked.error().code, "check_failed");
    EXPECT_TRUE(within_deadline(checked.error())) << checked.error().message;
    const auto downloaded =
        download_release({server.url("/trickle"), kUserAgent, 1000, deadline}, [](const DownloadEvent&) {});
    ASSERT_FALSE(downloaded) << "the whole trickle was taken";
    EXPECT_EQ(downloaded.error().code, "download_failed");
    EXPECT_TRUE(within_deadline(downloaded.error())) << downloaded.error().message;
}

// The whole native flow through the commands: check, download with events, signature,
// installer written and really started, process end requested.
class UpdateFlow : public ::testing::Test {
protected:
    // Stands in for the starter the updater is given: it notes each launch and, unless told
    // otherwise, starts the installer through the real detached starter.
    struct SpawnRecorder : InstallerStarter {
        void start(const InstallerLaunch& launch) override {
            // Noted before the spawn check, so launches also counts installers that were not
            // really run.
            launches.push_back(launch);
            if (!spawn) return;
            auto started = DetachedInstallerStarter::start_detached(launch);
            // Set only when the start succeeded, so a test that waits for the process has to check
            // it first.
            if (started) pid = static_cast<pid_t>(*started);
        }
        // Turned off by tests that only care about the launch request and not about a running
        // installer.
        bool spawn = true;
        std::vector<InstallerLaunch> launches;
        std::optional<pid_t> pid;
    };

    // The handlers read manifest_ and installer_ when a request arrives, so a test can publish
    // after the server has started, and do so again for each case. The server has to start first
    // because publish() puts its port into the download URL.
    void SetUp() override {
        server_.routes().Get("/descargas/latest.json",
                             [this](const httplib::Request&, httplib::Response& res) {
                                 res.set_content(manifest_, "application/json");
                             });
        server_.routes().Get("/instalador.run", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(installer_, "application/octet-stream");
        });
        server_.start();
        // Set here, ahead of any sign_release(), which signs these very bytes. The started
        // installer inherits the variable set next and leaves its arguments in the file it names.
        installer_ = shared_makeself_installer();
        ::setenv("UPDATER_TEST_OUT", (work_.path() / "installer-args.txt").c_str(), 1);
    }

    // signature_file is the text of the signature, not a path; the manifest carries it in base64.
    // The platform key has to fit the Linux, x86_64 and makeself values in environment(), or the
    // check would find no download.
    void publish(const std::string& version, const std::string& signature_file) {
        manifest_ =
            json{{"version", version},
                 {"pub_date", "2026-12-01T10:00:00Z"},
                 {"platforms",
                  {{"linux-x86_64-makeself",
                    {{"url", server_.url("/instalador.run")}, {"signature", base64(signature_file)}}}}}}
                .dump();
    }

    // A signature as the release script makes it, for the installer the manifest serves.
    std::string sign_release(const std::string& version, bool legacy = false) const {
        // The comment signed along with the installer names the file and the version. That is what
        // ties a signature to one release, and the mismatch cases below vary just this part.
        return key_.sign(installer_, legacy, release_comment("instalador.run", version));
    }

    // Each updater is like a fresh run of the application at version 0.5.9, trusting only the
    // given key. It takes its environment at this moment, so a test that replaces starter_ has to
    // do so before the call.
    std::unique_ptr<Updater> make_updater(const MinisignKey& trusted) {
        facilities::UpdaterSettings settings;
        settings.endpoints = {server_.url("/descargas/latest.json")};
        settings.pubkey = trusted.pubkey_setting();
        return std::make_unique<Updater>(UpdaterConfig{"Tarvela Desktop", *SemVer::parse("0.5.9"), settings},
                                         environment());
    }

    // The published release as the commands name it; the check must find it.
    static json found_update(Updater& updater) {
        // The three outcomes of the command are an error, null for no update, and an object with
        // the handle. The first two throw, because the ASSERT macros cannot be used in a function
        // that returns a value.
        const auto checked = check_command(updater, json::object());
        if (!checked) throw std::runtime_error("the check failed: " + checked.error().message);
        if (!checked->is_object()) throw std::runtime_error("the check found no update: " + checked->dump());
        return {{"rid", checked->at("rid")}};
    }

    UpdaterEnvironment environment() {
        UpdaterEnvironment env;
        env.target = {OsFamily::Linux, "x86_64"};
        env.installer_kind = InstallerKind::Makeself;
        // Kept apart from work_, which holds the keys and the install folder, so that whatever
        // turns up here was put there by the updater.
        env.temp_root = temp_.path();
        // The file name contains a space, as does the install folder below, to show that each
        // reaches the installer as one argument and is not split on the way.
        env.app_arguments = {"--abrir", "casa nueva.ifc"};
        env.install_dir = work_.path() / "tarvela desktop";
        std::filesystem::create_directories(env.install_dir);
        env.starter = starter_;
        // Only notes the exit code, so the test process lives on and can check that the end was
        // asked for, how often, and with which code.
        env.end_process = [this](int code) { exit_codes_.push_back(code); };
        return env;
    }

    // Counts the direct entries of the temporary root, whatever they are; zero means that nothing
    // was written or that everything was cleaned up.
    std::size_t update_directories() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(temp_.path()),
                                                      std::filesystem::directory_iterator()));
    }

    TempDir work_, temp_;
    // Declared after work_, where the key is created, because members are initialised in the order
    // of their declaration.
    MinisignKey key_{work_, "release"};
    HttpsServer server_;
    std::string manifest_, installer_;
    std::shared_ptr<SpawnRecorder> starter_ = std::make_shared<SpawnRecorder>();
    std::vector<int> exit_codes_;
    std::vector<std::string> events_;
    // Keeps only the event names. They pile up over a whole test, so a test with several downloads
    // clears events_ in between.
    EventSink sink_ = [this](const json& event) { events_.push_back(event.at("event")); };
};

TEST_F(UpdateFlow, InstallsASignedReleaseAndEndsTheProcess) {
    publish("0.6.0", sign_release("0.6.0"));
    auto updater = make_updater(key_);
    const auto checked = check_command(*updater, json::object());
    ASSERT_TRUE(checked) << checked.error().message;
    ASSERT_TRUE(checked->is_object()) << checked->dump();
    EXPECT_EQ(checked->at("currentVersion"), "0.5.9");
    EXPECT_EQ(checked->at("version"), "0.6.0");
    EXPECT_EQ(checked->at("date"), "2026-12-01T10:00:00Z");
    // The page gets the manifest whole, not only the fields the updater itself uses.
    EXPECT_EQ(checked->at("manifest"), json::parse(manifest_));

    const auto installed = download_and_install_command(*updater, {{"rid", checked->at("rid")}}, sink_);
    ASSERT_TRUE(installed) << installed.error().message;
    EXPECT_TRUE(kinds_are_started_progress_finished(events_));
    // One entry, with code 0: the end of the process was requested exactly once.
    EXPECT_EQ(exit_codes_, std::vector<int>{0});
    ASSERT_EQ(starter_->launches.size(), 1u);
    const auto& launch = starter_->launches[0];
    EXPECT_EQ(std::filesystem::path(launch.program).filename(), "Tarvela Desktop-0.6.0-installer.run");
    EXPECT_EQ(file_text(launch.program), installer_);

    // The installer ran on its own, in a session of its own, with the arguments it was given.
    ASSERT_TRUE(starter_->pid);
    int status = 0;
    // Waiting for the process also makes sure that it has finished writing the arguments file read
    // below.
    ASSERT_EQ(::waitpid(*starter_->pid, &status, 0), *starter_->pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // One argument per line. Both the folder and "casa nueva.ifc" stay on one line despite their
    // spaces, and the application's own arguments follow --args at the end.
    EXPECT_EQ(file_text(work_.path() / "installer-args.txt"),
              "--passive\n--relaunch\n--update\n--install-dir\n" +
                  (work_.path() / "tarvela desktop").string() + "\n--args\n--abrir\ncasa nueva.ifc\n");

    // The handle is used up.
    const auto again = download_and_install_command(*updater, {{"rid", checked->at("rid")}}, sink_);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().code, "unknown_update");
}

// The installer outlives the run that wrote it, so its folder goes at the check of a later run,
// once it has settled.
TEST_F(UpdateFlow, ALaterRunRemovesTheFolderTheInstallerWasWrittenInto) {
    publish("0.6.0", sign_release("0.6.0"));
    // No installer runs, so nothing but the updater touches the folder whose removal is tested.
    starter_->spawn = false;
    auto first_run = make_updater(key_);
    ASSERT_TRUE(download_and_install_command(*first_run, found_update(*first_run), sink_));
    ASSERT_EQ(starter_->launches.size(), 1u);
    // The program lies in a folder of its own directly under the temporary root, and that folder
    // is the unit of the clean-up.
    const auto folder = std::filesystem::path(starter_->launches[0].program).parent_path();
    ASSERT_EQ(folder.parent_path(), temp_.path());

    // Straight after, the installer may still be unpacking itself.
    ASSERT_TRUE(check_command(*make_updater(key_), json::object()));
    EXPECT_TRUE(std::filesystem::exists(folder));
    // Setting the folder's time back by an hour takes the place of waiting. Only its age differs
    // between the check that kept it and the one that removes it.
    std::filesystem::last_write_time(folder,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    ASSERT_TRUE(check_command(*make_updater(key_), json::object()));
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(update_directories(), 0u);
}

TEST_F(UpdateFlow, WritesAndRunsNothingWhenTheSignatureFails) {
    MinisignKey other(work_, "other");
    // One flipped bit in the middle of the installer gives a signature by the right key, with the
    // right comment, for other data.
    std::string altered = installer_;
    altered[altered.size() / 2] ^= 0x20;
    // Each row breaks one thing and names the code for it, so a failure cannot be put down to the
    // wrong cause. Even 0.6.0+2 is refused for 0.6.0: build metadata does not count when versions
    // are ordered, but here the release has to be the same one.
    const struct {
        const char* name;
        std::string signature_file;
        const char* code;
    } cases[] = {
        {"another key", other.sign(installer_, false, release_comment("instalador.run", "0.6.0")),
         "signature_key_mismatch"},
        {"signature of other data", key_.sign(altered, false, release_comment("instalador.run", "0.6.0")),
         "signature_verification_failed"},
        {"not a signature", "hola", "invalid_signature"},
        // Genuine signatures of this very installer, made for another release than the manifest's.
        {"older release offered as newer", sign_release("0.5.8"), "signature_release_mismatch"},
        {"older legacy signature offered as newer", sign_release("0.5.8", true),
         "signature_release_mismatch"},
        {"same version, other build", sign_release("0.6.0+2"), "signature_release_mismatch"},
        {"another file", key_.sign(installer_, false, release_comment("otro.run", "0.6.0")),
         "signature_release_mismatch"},
        {"comment naming no version",
         key_.sign(installer_, false, "timestamp:1765700000\tfile:instalador.run"),
         "signature_release_mismatch"},
        {"comment naming nothing", key_.sign(installer_, false, "firmado a mano"),
         "signature_release_mismatch"},
        {"version named twice",
         key_.sign(installer_, false, release_comment("instalador.run", "0.6.0") + "\tversion:0.5.8"),
         "signature_release_mismatch"},
    };
    for (const auto& c : cases) {
        publish("0.6.0", c.signature_file);
        // A new updater for each case, so no handle or downloaded data carries over from the one
        // before.
        auto updater = make_updater(key_);
        const auto checked = check_command(*updater, json::object());
        ASSERT_TRUE(checked && checked->is_object()) << c.name;
        events_.clear();
        const auto installed = download_and_install_command(*updater, {{"rid", checked->at("rid")}}, sink_);
        ASSERT_FALSE(installed) << c.name;
        EXPECT_EQ(installed.error().code, c.code) << c.name;
        // The download itself was reported in full before the check.
        EXPECT_TRUE(kinds_are_started_progress_finished(events_)) << c.name;
    }
    // Checked after the loop, so one look covers all the cases: none left a folder, started an
    // installer or asked for the process to end.
    EXPECT_EQ(update_directories(), 0u);
    EXPECT_TRUE(starter_->launches.empty());
    EXPECT_TRUE(exit_codes_.empty());
}

TEST_F(UpdateFlow, AcceptsBothSignatureFormsForTheAnnouncedRelease) {
    for (const bool legacy : {false, true}) {
        // The manifest may spell the version with a "v"; the file is the URL's last segment.
        publish("v0.6.0", sign_release("0.6.0", legacy));
        // The loop runs once per signature form, each with its own updater and its own manifest.
        auto updater = make_updater(key_);
        const auto checked = check_command(*updater, json::object());
        ASSERT_TRUE(checked && checked->is_object()) << legacy;
        const auto downloaded = download_command(*updater, {{"rid", checked->at("rid")}}, sink_);
        EXPECT_TRUE(downloaded) << legacy << ": " << downloaded.error().message;
    }
}

TEST_F(UpdateFlow, CommandsKeepTheHandleAcrossSteps) {
    publish("0.6.0", sign_release("0.6.0"));
    auto updater = make_updater(key_);
    const json rid = found_update(*updater);

    starter_->spawn = false;  // started for real in the test above
    // Installing too early is refused, but it does not use up the handle: the same rid is
    // downloaded and installed right after.
    const auto early = install_command(*updater, rid);
    ASSERT_FALSE(early);
    EXPECT_EQ(early.error().code, "not_downloaded");
    ASSERT_TRUE(download_command(*updater, rid, sink_));
    EXPECT_TRUE(kinds_are_started_progress_finished(events_));
    ASSERT_TRUE(install_command(*updater, rid));
    EXPECT_EQ(starter_->launches.size(), 1u);
    EXPECT_EQ(exit_codes_, std::vector<int>{0});

    // An unknown number, a string, a negative number, a missing field and a null argument. Either
    // code will do, since what matters is that each one is refused with an error and not with an
    // exception.
    for (const json& bad :
         {json{{"rid", 99}}, json{{"rid", "1"}}, json{{"rid", -1}}, json::object(), json()}) {
        const auto result = install_command(*updater, bad);
        ASSERT_FALSE(result) << bad.dump();
        EXPECT_TRUE(result.error().code == "unknown_update" || result.error().code == "invalid_arguments")
            << bad.dump();
    }
}

// At exit the application waits for its command work: a download stops instead of running on.
TEST_F(UpdateFlow, AStoppedUpdaterEndsItsDownloadBeforeReportingAnything) {
    publish("0.6.0", sign_release("0.6.0"));
    auto updater = make_updater(key_);
    const json rid = found_update(*updater);
    // Stopped after the check, so the handle is still known and the failure comes from the stop,
    // not from an unknown update.
    updater->stop();
    const auto stopped = download_command(*updater, rid, sink_);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().code, "download_failed");
    EXPECT_EQ(stopped.error().message, "the download was stopped: the application is ending");
    // Not even Started was reported, so the page never sees a download begin that cannot go on.
    EXPECT_TRUE(events_.empty());
    EXPECT_TRUE(starter_->launches.empty());
}

TEST_F(UpdateFlow, WithoutAnInstallerStarterNothingIsWrittenAndTheUpdateIsKept) {
    publish("0.6.0", sign_release("0.6.0"));
    // Has to happen before make_updater(), which hands the current starter over with the
    // environment.
    starter_ = nullptr;
    auto updater = make_updater(key_);
    const json rid = found_update(*updater);
    // The second attempt uses the same handle and gets install_failed again. Had the first one
    // used the handle up, the code would be unknown_update.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto installed = download_and_install_command(*updater, rid, sink_);
        ASSERT_FALSE(installed) << attempt;
        EXPECT_EQ(installed.error().code, "install_failed") << attempt;
    }
    EXPECT_EQ(update_directories(), 0u);
    EXPECT_TRUE(exit_codes_.empty());
    // Closed, the update is gone.
    ASSERT_TRUE(close_command(*updater, rid));
    // Closing twice is an error, which shows that the first close really dropped the update.
    const auto closed = close_command(*updater, rid);
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error().code, "unknown_update");
}

// The facility as the bridge reaches it: each command on a thread of its own, answered through
// the responder.
class RecordingResponder final : public Responder {
public:
    // Events are dropped, as the tests that go through call() look only at the final answer.
    void emit(const json&) override {}
    // Called on the command's thread. A promise takes one value and throws on a second, so a
    // command has to answer exactly once.
    void finish(const CommandResult& result) override { answer_.set_value(result); }
    // Works whether the answer comes before or after this call, but only once per responder,
    // because the future can be taken just once. After a minute without an answer it returns an
    // error, so a silent facility fails the test instead of hanging it.
    CommandResult wait() {
        auto answered = answer_.get_future();
        if (answered.wait_for(std::chrono::minutes(1)) != std::future_status::ready)
            return make_error("test_timeout", "the facility never answered");
        return answered.get();
    }

private:
    std::promise<CommandResult> answer_;
};

CommandResult call(facilities::UpdaterFacility& facility, std::string_view command, const json& args) {
    AppHandle app(nullptr);
    const CallerInfo caller{"app://localhost", "main", "app://localhost/", "main"};
    // Shared ownership lets the responder outlast this function if the command answers only after
    // the wait has given up.
    auto responder = std::make_shared<RecordingResponder>();
    FacilityCall facility_call{app, command, args, caller, nullptr, nullptr, responder};
    facility.invoke(facility_call);
    return responder->wait();
}

TEST_F(UpdateFlow, FacilityIsNotReadyUntilInitialisedAndForgetsClosedUpdates) {
    publish("0.6.0", sign_release("0.6.0"));
    facilities::UpdaterFacility facility(environment());
    const auto early = call(facility, "check", json::object());
    ASSERT_FALSE(early);
    EXPECT_EQ(early.error().code, "not_ready");

    // Carries the product name and version that make_updater() passes directly, so the facility
    // has to pick them up from the context.
    Context context;
    context.config.product_name = "Tarvela Desktop";
    context.package.version = *SemVer::parse("0.5.9");
    const json settings = {{"endpoints", {server_.url("/descargas/latest.json")}},
                           {"pubkey", key_.pubkey_setting()}};
    ASSERT_TRUE(facility.initialize({context, settings}));
    const auto checked = call(facility, "check", json::object());
    ASSERT_TRUE(checked) << checked.error().message;
    ASSERT_TRUE(checked->is_object());
    const json rid = {{"rid", checked->at("rid")}};
    const auto closed = call(facility, "close", rid);
    ASSERT_TRUE(closed) << closed.error().message;
    EXPECT_TRUE(closed->is_null());
    // All four commands that take a handle are tried with the closed one, and each has to refuse
    // it.
    for (const char* command : {"download", "install", "download_and_install", "close"}) {
        const auto after = call(facility, command, rid);
        ASSERT_FALSE(after) << command;
        EXPECT_EQ(after.error().code, "unknown_update") << command;
    }
    // The one request is the check itself. The refused download commands never reached the server.
    EXPECT_EQ(server_.seen().size(), 1u) << "nothing was downloaded after the check";
    EXPECT_EQ(update_directories(), 0u);
}

TEST_F(UpdateFlow, NoUpdateWhenNothingNewerIsPublished) {
    publish("0.5.9", sign_release("0.5.9"));
    auto updater = make_updater(key_);
    const auto checked = check_command(*updater, json::object());
    ASSERT_TRUE(checked) << checked.error().message;
    // Finding nothing newer is a success with a null value, which a caller can tell apart from a
    // failed check.
    EXPECT_TRUE(checked->is_null());
}

}  // namespace
}  // namespace shell::testing::updater
