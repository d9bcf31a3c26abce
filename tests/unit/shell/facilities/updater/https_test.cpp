// The updater's requests against a real HTTPS server on the loopback address.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>

#include "https_test_server.hpp"
#include "updater/download.hpp"
#include "updater/http_client.hpp"
#include "updater/update_check.hpp"
#include "updater/updater.hpp"
#include "updater/updater_commands.hpp"

namespace shell::testing::updater {
namespace {

using nlohmann::json;
using namespace shell::facilities::updater;

const std::string kUserAgent = "shell-updater/1.0.0";

CheckRequest check_request(std::vector<std::string> endpoints) {
    return {std::move(endpoints), kUserAgent, *SemVer::parse("0.5.9"),
            platform_keys({OsFamily::Windows, "x86_64"}, InstallerKind::Nsis)};
}

std::string manifest(const std::string& version) {
    return json{{"version", version},
                {"platforms", {{"windows-x86_64", {{"url", "https://127.0.0.1/setup.exe"}, {"signature", "c2ln"}}}}}}
        .dump();
}

// What the check makes of one answer of the update endpoint.
std::string check_outcome(int status, const std::string& body) {
    HttpsServer server;
    server.routes().Get("/descargas/latest.json", [&](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        if (!body.empty()) res.set_content(body, "application/json");
    });
    server.start();
    const auto result = check_for_update(check_request({server.url("/descargas/latest.json")}));
    if (!result) return result.error().code + ": " + result.error().message;
    return *result ? "update " + (*result)->manifest.version.to_string() : "none";
}

TEST(UpdateCheck, AnswersOfTheUpdateEndpoint) {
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
        {200, R"({"version": "0.6.0", "platforms": {"linux-x86_64": {"url": "https://x/y", "signature": "s"}}})",
         "platform_not_found: the update manifest has no download for windows-x86_64-nsis, windows-x86_64"},
        {200, "<html>not json</html>", "invalid_manifest: invalid update manifest: the body is not JSON"},
        {200, R"({"version": "0.6"})", "invalid_manifest: invalid update manifest: \"0.6\" is not a semantic version"},
        {404, manifest("0.6.0"), "check_failed: the update endpoint answered with status 404"},
        {500, "", "check_failed: the update endpoint answered with status 500"},
        {302, "", "check_failed: the update endpoint answered with status 302"},  // a redirect without a target
    };
    for (const auto& c : cases) EXPECT_EQ(check_outcome(c.status, c.body), c.outcome) << c.status << " " << c.body;
}

TEST(UpdateCheck, SendsAcceptAndUserAgentAndFollowsHttpsRedirects) {
    HttpsServer server;
    server.routes().Get("/old.json", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(server.url("/descargas/latest.json"));
    });
    server.routes().Get("/descargas/latest.json", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(manifest("0.6.0"), "application/json");
    });
    server.start();
    const auto result = check_for_update(check_request({server.url("/old.json")}));
    ASSERT_TRUE(result) << result.error().message;
    ASSERT_TRUE(*result);
    const auto seen = server.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].path, "/descargas/latest.json");
    EXPECT_EQ(seen[1].accept, "application/json");
    EXPECT_EQ(seen[1].user_agent, kUserAgent);
}

TEST(UpdateCheck, TriesTheNextEndpointWhenOneFails) {
    HttpsServer server;
    server.routes().Get("/broken.json", [](const httplib::Request&, httplib::Response& res) { res.status = 503; });
    server.routes().Get("/latest.json", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(manifest("0.6.0"), "application/json");
    });
    server.start();
    const auto result = check_for_update(check_request({server.url("/broken.json"), server.url("/latest.json")}));
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_TRUE(*result);
}

// Every way of reaching the endpoint without verified HTTPS fails the request.
TEST(UpdateCheck, RefusesAnythingButVerifiedHttps) {
    const auto& pki = TestPki::get();
    const auto serve = [](HttpsServer& server) {
        server.routes().Get("/latest.json", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(manifest("0.6.0"), "application/json");
        });
        server.start();
    };
    HttpsServer trusted, untrusted(pki.rogue_cert, pki.rogue_key), misnamed(pki.misnamed_cert, pki.misnamed_key);
    serve(untrusted);
    serve(misnamed);
    trusted.routes().Get("/to-http", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("http://127.0.0.1:9/latest.json");
    });
    serve(trusted);
    httplib::Server plain;
    plain.Get("/latest.json", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(manifest("0.6.0"), "application/json");
    });
    const int plain_port = plain.bind_to_any_port("127.0.0.1");
    std::thread plain_thread([&] { plain.listen_after_bind(); });

    const std::string urls[] = {
        untrusted.url("/latest.json"),
        misnamed.url("/latest.json"),
        "http://127.0.0.1:" + std::to_string(plain_port) + "/latest.json",
        trusted.url("/to-http"),
    };
    for (const auto& url : urls) {
        const auto result = check_for_update(check_request({url}));
        ASSERT_FALSE(result) << url;
        EXPECT_EQ(result.error().code, "check_failed") << url;
    }
    EXPECT_TRUE(plain.is_running());
    plain.stop();
    plain_thread.join();
    // The plain server was never asked, and the trusted one only for the redirect.
    EXPECT_EQ(trusted.seen().size(), 1u);
}

struct Recorded {
    std::vector<std::string> kinds;
    std::optional<std::uint64_t> announced;
    std::uint64_t received = 0;
};

Recorded record_download(const std::function<void(httplib::Response&)>& respond, Result<std::vector<std::uint8_t>>* out) {
    HttpsServer server;
    server.routes().Get("/setup.exe", [&](const httplib::Request&, httplib::Response& res) { respond(res); });
    server.start();
    Recorded recorded;
    *out = download_release(server.url("/setup.exe"), kUserAgent, [&](const DownloadEvent& event) {
        const auto j = event.to_json();
        recorded.kinds.push_back(j.at("event"));
        if (event.kind == DownloadEvent::Kind::Started) recorded.announced = event.content_length;
        if (event.kind == DownloadEvent::Kind::Progress) recorded.received += j.at("data").at("chunkLength").get<std::uint64_t>();
    });
    const auto seen = server.seen();
    EXPECT_EQ(seen.at(0).accept, "application/octet-stream");
    EXPECT_EQ(seen.at(0).user_agent, kUserAgent);
    return recorded;
}

bool kinds_are_started_progress_finished(const std::vector<std::string>& kinds) {
    if (kinds.size() < 3 || kinds.front() != "Started" || kinds.back() != "Finished") return false;
    return std::all_of(kinds.begin() + 1, kinds.end() - 1, [](const std::string& k) { return k == "Progress"; });
}

const std::string kPayload = [] {
    std::string s;
    for (int i = 0; i < 200000; ++i) s += static_cast<char>(i * 7 % 251);
    return s;
}();

TEST(Download, ReportsStartedProgressFinishedWithTheAnnouncedSize) {
    Result<std::vector<std::uint8_t>> body = std::vector<std::uint8_t>{};
    const auto recorded = record_download([](httplib::Response& res) { res.set_content(kPayload, "application/octet-stream"); }, &body);
    ASSERT_TRUE(body) << body.error().message;
    EXPECT_EQ(*body, bytes_of(kPayload));
    EXPECT_TRUE(kinds_are_started_progress_finished(recorded.kinds));
    EXPECT_GT(recorded.kinds.size(), 3u);  // the body came in several chunks
    EXPECT_EQ(recorded.announced, kPayload.size());
    EXPECT_EQ(recorded.received, kPayload.size());
}

// Chunked transfer: the size is unknown, or (with a stray Content-Length) smaller than the body.
void serve_chunked(httplib::Response& res, const char* announced) {
    if (announced) res.set_header("Content-Length", announced);
    res.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
        for (std::size_t at = 0; at < kPayload.size(); at += 50000) sink.write(kPayload.data() + at, 50000);
        sink.done();
        return true;
    });
}

TEST(Download, UnknownOrUnderstatedSizes) {
    // (A Content-Length that is not a number never gets this far: the HTTP client refuses the
    // response.)
    for (const char* announced : {static_cast<const char*>(nullptr), "1000"}) {
        Result<std::vector<std::uint8_t>> body = std::vector<std::uint8_t>{};
        const auto recorded = record_download([&](httplib::Response& res) { serve_chunked(res, announced); }, &body);
        ASSERT_TRUE(body) << body.error().message;
        EXPECT_EQ(*body, bytes_of(kPayload));
        EXPECT_TRUE(kinds_are_started_progress_finished(recorded.kinds));
        EXPECT_EQ(recorded.received, kPayload.size());
        const auto expected = announced ? std::optional<std::uint64_t>(1000) : std::nullopt;
        EXPECT_EQ(recorded.announced, expected) << (announced ? announced : "none");
    }
}

TEST(Download, AnErrorStatusFailsWithoutEvents) {
    Result<std::vector<std::uint8_t>> body = std::vector<std::uint8_t>{};
    const auto recorded = record_download([](httplib::Response& res) {
        res.status = 404;
        res.set_content("<html>no está</html>", "text/html");
    }, &body);
    ASSERT_FALSE(body);
    EXPECT_EQ(body.error().code, "download_failed");
    EXPECT_EQ(body.error().message, "the download answered with status 404");
    EXPECT_TRUE(recorded.kinds.empty());
}

// The whole native flow through the commands: check, download with events, signature,
// installer written and really started, process end requested.
class UpdateFlow : public ::testing::Test {
protected:
    struct SpawnRecorder : InstallerStarter {
        void start(const InstallerLaunch& launch) override {
            launches.push_back(launch);
            if (spawn) pid = DetachedSpawnStarter::spawn_detached(launch);
        }
        bool spawn = true;
        std::vector<InstallerLaunch> launches;
        std::optional<pid_t> pid;
    };

    void SetUp() override {
        server_.routes().Get("/descargas/latest.json", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(manifest_, "application/json");
        });
        server_.routes().Get("/instalador.run", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(installer_, "application/octet-stream");
        });
        server_.start();
        installer_ = shared_makeself_installer();
        ::setenv("UPDATER_TEST_OUT", (work_.path() / "installer-args.txt").c_str(), 1);
    }

    void publish(const std::string& version, const std::string& signature_file) {
        manifest_ = json{{"version", version},
                         {"pub_date", "2026-12-01T10:00:00Z"},
                         {"platforms",
                          {{"linux-x86_64-makeself",
                            {{"url", server_.url("/instalador.run")}, {"signature", base64(signature_file)}}}}}}
                        .dump();
    }

    std::unique_ptr<Updater> make_updater(const MinisignKey& trusted) {
        UpdaterEnvironment env;
        env.target = {OsFamily::Linux, "x86_64"};
        env.installer_kind = InstallerKind::Makeself;
        env.temp_root = temp_.path();
        env.app_arguments = {"--abrir", "casa nueva.ifc"};
        env.install_dir = work_.path() / "tarvela desktop";
        std::filesystem::create_directories(env.install_dir);
        env.starter = starter_;
        env.end_process = [this](int code) { exit_codes_.push_back(code); };
        facilities::UpdaterSettings settings;
        settings.endpoints = {server_.url("/descargas/latest.json")};
        settings.pubkey = trusted.pubkey_setting();
        return std::make_unique<Updater>(UpdaterConfig{"Tarvela Desktop", *SemVer::parse("0.5.9"), settings}, env);
    }

    std::size_t update_directories() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(temp_.path()),
                                                      std::filesystem::directory_iterator()));
    }

    TempDir work_, temp_;
    MinisignKey key_{work_, "release"};
    HttpsServer server_;
    std::string manifest_, installer_;
    std::shared_ptr<SpawnRecorder> starter_ = std::make_shared<SpawnRecorder>();
    std::vector<int> exit_codes_;
    std::vector<std::string> events_;
    EventSink sink_ = [this](const json& event) { events_.push_back(event.at("event")); };
};

TEST_F(UpdateFlow, InstallsASignedReleaseAndEndsTheProcess) {
    publish("0.6.0", key_.sign(installer_));
    auto updater = make_updater(key_);
    const auto checked = check_command(*updater, json::object());
    ASSERT_TRUE(checked) << checked.error().message;
    ASSERT_TRUE(checked->is_object()) << checked->dump();
    EXPECT_EQ(checked->at("currentVersion"), "0.5.9");
    EXPECT_EQ(checked->at("version"), "0.6.0");
    EXPECT_EQ(checked->at("date"), "2026-12-01T10:00:00Z");
    EXPECT_EQ(checked->at("manifest"), json::parse(manifest_));

    const auto installed = download_and_install_command(*updater, {{"rid", checked->at("rid")}}, sink_);
    ASSERT_TRUE(installed) << installed.error().message;
    EXPECT_TRUE(kinds_are_started_progress_finished(events_));
    EXPECT_EQ(exit_codes_, std::vector<int>{0});
    ASSERT_EQ(starter_->launches.size(), 1u);
    const auto& launch = starter_->launches[0];
    EXPECT_EQ(std::filesystem::path(launch.program).filename(), "Tarvela Desktop-0.6.0-installer.run");
    EXPECT_EQ(read_text(launch.program), installer_);

    // The installer ran on its own, in a session of its own, with the arguments it was given.
    ASSERT_TRUE(starter_->pid);
    int status = 0;
    ASSERT_EQ(::waitpid(*starter_->pid, &status, 0), *starter_->pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_text(work_.path() / "installer-args.txt"), "--passive\n--relaunch\n--update\n--install-dir\n" +
                                                                  (work_.path() / "tarvela desktop").string() +
                                                                  "\n--args\n--abrir\ncasa nueva.ifc\n");

    // The handle is used up.
    const auto again = download_and_install_command(*updater, {{"rid", checked->at("rid")}}, sink_);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().code, "unknown_update");
}

TEST_F(UpdateFlow, WritesAndRunsNothingWhenTheSignatureFails) {
    MinisignKey other(work_, "other");
    std::string altered = installer_;
    altered[altered.size() / 2] ^= 0x20;
    const struct {
        const char* name;
        std::string signature_file;
        const char* code;
    } cases[] = {
        {"another key", other.sign(installer_), "signature_key_mismatch"},
        {"signature of other data", key_.sign(altered), "signature_verification_failed"},
        {"not a signature", "hola", "invalid_signature"},
    };
    for (const auto& c : cases) {
        publish("0.6.0", c.signature_file);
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
    EXPECT_EQ(update_directories(), 0u);
    EXPECT_TRUE(starter_->launches.empty());
    EXPECT_TRUE(exit_codes_.empty());
}

TEST_F(UpdateFlow, CommandsKeepTheHandleAcrossSteps) {
    publish("0.6.0", key_.sign(installer_));
    auto updater = make_updater(key_);
    const auto checked = check_command(*updater, json::object());
    ASSERT_TRUE(checked && checked->is_object());
    const json rid = {{"rid", checked->at("rid")}};

    starter_->spawn = false;  // started for real in the test above
    const auto early = install_command(*updater, rid);
    ASSERT_FALSE(early);
    EXPECT_EQ(early.error().code, "not_downloaded");
    ASSERT_TRUE(download_command(*updater, rid, sink_));
    EXPECT_TRUE(kinds_are_started_progress_finished(events_));
    ASSERT_TRUE(install_command(*updater, rid));
    EXPECT_EQ(starter_->launches.size(), 1u);
    EXPECT_EQ(exit_codes_, std::vector<int>{0});

    for (const json& bad : {json{{"rid", 99}}, json{{"rid", "1"}}, json{{"rid", -1}}, json::object(), json()}) {
        const auto result = install_command(*updater, bad);
        ASSERT_FALSE(result) << bad.dump();
        EXPECT_TRUE(result.error().code == "unknown_update" || result.error().code == "invalid_arguments") << bad.dump();
    }
}

TEST_F(UpdateFlow, NoUpdateWhenNothingNewerIsPublished) {
    publish("0.5.9", key_.sign(installer_));
    auto updater = make_updater(key_);
    const auto checked = check_command(*updater, json::object());
    ASSERT_TRUE(checked) << checked.error().message;
    EXPECT_TRUE(checked->is_null());
}

}  // namespace
}  // namespace shell::testing::updater
