// The engine's HTTP front under hostile clients on the loopback address: slow or idle connections
// must not keep anyone else from being answered, and neither compressed bodies nor request heads
// may cost the engine more memory than the limits allow.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine_process.hpp"
#include "raw_client.hpp"
#include "server/compressed_body.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using http_front_test::body_of;
using http_front_test::compress;
using http_front_test::RawClient;
using http_front_test::status_of;
using http_front_test::Wrapping;

// The most memory the process has held at once, from its start.
long peak_resident_kib(long long pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    return -1;
}

// Health checks on fresh connections, each given `patience` to be answered.
int health_checks_answered(int port, int count, std::chrono::seconds patience) {
    int answered = 0;
    for (int i = 0; i < count; ++i) {
        httplib::Client client("127.0.0.1", port);
        client.set_connection_timeout(patience);
        client.set_read_timeout(patience);
        auto answer = client.Get("/health");
        if (answer && answer->status == 200 && answer->body == "ok") ++answered;
    }
    return answered;
}

// More connections than any machine has workers for the library's own thread pool.
constexpr int kHogs = 48;

TEST(EngineHttpFront, SlowClientsHoldNoWorkerAndAreDroppedAtTheirDeadline) {
    auto engine = engine_test::start_listening();
    const std::string host = "Host: 127.0.0.1:" + std::to_string(engine->port) + "\r\n";
    // Half send their head slowly, half the small body of a form after a whole head.
    const std::string slow_head = "GET /health HTTP/1.1\r\n" + host + "X-Slow: ";
    const std::string slow_body =
        "POST /ostrino/api/pattern HTTP/1.1\r\n" + host +
        "Content-Type: application/json\r\nContent-Length: 1000\r\n\r\n{\"pattern\": \"";
    std::vector<std::unique_ptr<RawClient>> slow;
    for (int i = 0; i < kHogs; ++i) {
        slow.push_back(std::make_unique<RawClient>(engine->port));
        ASSERT_TRUE(slow.back()->send(i % 2 == 0 ? slow_head : slow_body));
    }
    // One byte every 200 ms from each, never the end, until the engine answers.
    std::vector<std::string> answers(kHogs);
    std::vector<bool> done(kHogs, false);
    std::jthread dribbler([&] {
        const auto give_up = Clock::now() + 40s;
        for (int finished = 0; finished < kHogs && Clock::now() < give_up;) {
            finished = 0;
            for (int i = 0; i < kHogs; ++i) {
                if (!done[i] && (slow[i]->has_news() || !slow[i]->send("x"))) {
                    answers[i] = slow[i]->read_all(5s);
                    done[i] = true;
                }
                finished += done[i] ? 1 : 0;
            }
            std::this_thread::sleep_for(200ms);
        }
    });
    // The slow clients connected first: an engine that serves connections in the order they came
    // reaches the health checks only once it is done with them.
    EXPECT_EQ(health_checks_answered(engine->port, 5, 5s), 5) << "health checks wait behind slow clients";
    dribbler.join();
    for (int i = 0; i < kHogs; ++i) {
        EXPECT_EQ(status_of(answers[i]), 408)
            << "slow " << (i % 2 == 0 ? "head " : "body ") << i << ": " << answers[i];
        EXPECT_EQ(body_of(answers[i]), "Solicitud rechazada: la solicitud tardó demasiado en llegar.");
    }
}

TEST(EngineHttpFront, KeepAliveClientsDoNotStarveHealthChecks) {
    auto engine = engine_test::start_listening();
    // Each asks again every second, well within the keep-alive time, so its connection never lapses.
    std::atomic<bool> keep_asking{true};
    std::atomic<int> answered_once{0};
    std::atomic<int> failures{0};
    std::vector<std::jthread> kept;
    for (int i = 0; i < kHogs; ++i) {
        kept.emplace_back([&, port = engine->port] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_read_timeout(60s);
            for (bool first = true; keep_asking; first = false) {
                auto answer = client.Get("/health");
                if (!answer || answer->status != 200) ++failures;
                if (first) ++answered_once;
                for (int t = 0; t < 10 && keep_asking; ++t) std::this_thread::sleep_for(100ms);
            }
        });
    }
    const auto give_up = Clock::now() + 60s;
    while (answered_once < kHogs && Clock::now() < give_up) std::this_thread::sleep_for(50ms);
    ASSERT_EQ(answered_once.load(), kHogs);
    EXPECT_EQ(health_checks_answered(engine->port, 10, 3s), 10)
        << "health checks wait behind kept connections";
    keep_asking = false;
    kept.clear();
    EXPECT_EQ(failures.load(), 0);
}

TEST(EngineHttpFront, OpenConnectionsStayWithinWhatTheEngineMayOpen) {
    // With 200 files the engine keeps 136 connections: past that an idle one makes room, and
    // when none is idle the newcomer is told the engine is busy.
    auto engine =
        engine_test::start_listening({"/bin/sh", {"-c", "ulimit -n 200; exec \"$0\"", IFC_SIDECAR_BIN}});
    const std::string head_start =
        "GET /health HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(engine->port) + "\r\n";
    auto idle = std::make_unique<RawClient>(engine->port);
    std::vector<std::unique_ptr<RawClient>> busy;
    for (int i = 0; i < 135; ++i) {
        busy.push_back(std::make_unique<RawClient>(engine->port));
        ASSERT_TRUE(busy.back()->send(head_start));
    }
    // Over the cap: the idle connection is closed to let this one in. It is answered once the engine
    // has read what came before it, and stays busy with the start of a second request.
    RawClient newcomer(engine->port);
    ASSERT_TRUE(newcomer.send(head_start + "\r\n" + head_start));
    EXPECT_EQ(status_of(newcomer.read_all(10s, "\r\n\r\nok")), 200);
    EXPECT_TRUE(idle->closed_unanswered(10s));
    // Nothing idle left: the next one is refused.
    RawClient refused_client(engine->port);
    const std::string refused = refused_client.read_all(10s);
    EXPECT_EQ(status_of(refused), 503) << refused;
    EXPECT_EQ(body_of(refused), "El motor está ocupado; inténtelo de nuevo en unos segundos.");
}

TEST(EngineHttpFront, CompressedBodiesAreHeldToTheLimitOnceDecompressed) {
    auto engine = engine_test::start_listening();
    const std::string host = "Host: 127.0.0.1:" + std::to_string(engine->port) + "\r\n";
    const auto upload = [&](const std::string& encoding, const std::string& body) {
        return "POST /quenda/revision HTTP/1.1\r\n" + host + "Content-Type: application/octet-stream\r\n" +
               "Content-Encoding: " + encoding + "\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    };
    const std::string model =
        "ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n"
        "#1=IFCWALL('2nJrDaLQfJ1QPhdJR0o97J',$,'Muro',$,$,$,$,$,$);\nENDSEC;\nEND-ISO-10303-21;\n";
    // 1025 MiB of zeros in under five megabytes: one mebibyte over the limit once decompressed.
    const std::string bomb = compress(std::string(1024 * 1024, '\0'), 1025, Wrapping::Gzip, Z_BEST_SPEED);
    ASSERT_LT(bomb.size(), 5u * 1024u * 1024u);
    struct Case {
        const char* name;
        std::string request;
        int status;
        std::string text;  // the answer's body, or a part of it
    };
    const Case cases[] = {
        {"gzip model", upload("gzip", compress(model)), 200, "\"entityCount\":1"},
        {"deflate model", upload("deflate", compress(model, 1, Wrapping::Zlib)), 200, "\"entityCount\":1"},
        {"gzip bomb", upload("gzip", bomb), 413, "El archivo es demasiado grande."},
        {"damaged gzip", upload("gzip", compress(model).substr(0, 40)), 400,
         "Solicitud rechazada: el contenido comprimido está dañado."},
        {"unsupported encoding", upload("br", model), 415,
         "Solicitud rechazada: el contenido viene comprimido de una forma no admitida."},
    };
    for (const auto& c : cases) {
        RawClient client(engine->port);
        ASSERT_TRUE(client.send(c.request)) << c.name;
        const std::string answer = client.read_all(60s);
        EXPECT_EQ(status_of(answer), c.status) << c.name << "\n" << answer.substr(0, 300);
        EXPECT_NE(body_of(answer).find(c.text), std::string::npos) << c.name << ": " << body_of(answer);
    }
    // The bomb was measured in a small buffer, never held decompressed.
    EXPECT_LT(peak_resident_kib(engine->spawned.child->pid()), 256 * 1024);
}

TEST(EngineHttpFront, RequestHeadsAreHeldToTheirLimits) {
    auto engine = engine_test::start_listening();
    const std::string request_line =
        "GET /health HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(engine->port) + "\r\n";
    const auto fields = [](int count, std::size_t value_size) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "X-Field-" + std::to_string(i) + ": " + std::string(value_size, 'v') + "\r\n";
        return text;
    };
    struct Case {
        const char* name;
        std::string fields;
        std::size_t repeat;  // how often the fields are sent, a piece at a time
        int status;
    };
    const Case cases[] = {
        // With Host and Connection: a hundred fields, and one more.
        {"a hundred fields", fields(98, 10), 1, 200},
        {"a field too many", fields(99, 10), 1, 431},
        {"one field of a megabyte", fields(1, 1024 * 1024), 1, 431},
        // 200 MB of fields, sent as fast as the engine takes them, until it answers.
        {"two hundred megabytes of fields", fields(1000, 190), 1000, 431},
    };
    for (const auto& c : cases) {
        RawClient client(engine->port);
        bool sending = client.send(request_line);
        for (std::size_t i = 0; sending && i < c.repeat && !client.has_news(); ++i)
            sending = client.send(c.fields);
        if (sending && !client.has_news()) client.send("Connection: close\r\n\r\n");
        const std::string answer = client.read_all(30s);
        EXPECT_EQ(status_of(answer), c.status) << c.name << "\n" << answer.substr(0, 300);
        if (c.status == 431) {
            EXPECT_EQ(body_of(answer),
                      "Solicitud rechazada: las cabeceras de la solicitud son demasiado grandes.")
                << c.name;
        }
    }
    EXPECT_LT(peak_resident_kib(engine->spawned.child->pid()), 128 * 1024);
    EXPECT_EQ(health_checks_answered(engine->port, 1, 30s), 1);
}

}  // namespace
