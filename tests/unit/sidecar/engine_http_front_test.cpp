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
#include "server/compressed_body.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using http_front_test::compress;
using http_front_test::Wrapping;

// A client that writes whatever bytes it is told to, as slowly as it likes.
class RawClient {
public:
    explicit RawClient(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        if (fd_ < 0) throw std::runtime_error("socket");
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd_);
            throw std::runtime_error("connect");
        }
    }
    ~RawClient() { ::close(fd_); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    // False once the engine has closed the connection or reset it.
    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    // True when the engine has written something (or closed) that is not read yet.
    bool has_news(std::chrono::milliseconds wait = 0ms) const {
        pollfd entry{fd_, POLLIN, 0};
        return ::poll(&entry, 1, static_cast<int>(wait.count())) > 0;
    }
    // Reads until the engine closes the connection or `wait` has passed; whatever arrived.
    std::string read_all(std::chrono::milliseconds wait = 30s) {
        std::string text;
        const auto until = Clock::now() + wait;
        char buffer[4096];
        while (Clock::now() < until && has_news(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()))) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }

private:
    int fd_;
};

int status_of(const std::string& answer) {
    return answer.starts_with("HTTP/1.1 ") ? std::stoi(answer.substr(9, 3)) : 0;
}

std::string body_of(const std::string& answer) {
    const auto end = answer.find("\r\n\r\n");
    return end == std::string::npos ? "" : answer.substr(end + 4);
}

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

TEST(EngineHttpFront, SlowHeadsHoldNoWorkerAndAreDroppedAtTheirDeadline) {
    auto engine = engine_test::start_listening();
    const std::string head_start =
        "GET /health HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(engine->port) + "\r\nX-Slow: ";
    std::vector<std::unique_ptr<RawClient>> slow;
    for (int i = 0; i < kHogs; ++i) {
        slow.push_back(std::make_unique<RawClient>(engine->port));
        ASSERT_TRUE(slow.back()->send(head_start));
    }
    // One byte of the head every 200 ms from each, never its end, until the engine answers.
    std::vector<std::string> answers(kHogs);
    std::vector<bool> done(kHogs, false);
    std::atomic<bool> dribbling{true};
    std::jthread dribbler([&] {
        const auto give_up = Clock::now() + 60s;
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
        dribbling = false;
    });
    std::this_thread::sleep_for(1s);  // every slow client has sent part of its head by now
    EXPECT_EQ(health_checks_answered(engine->port, 5, 5s), 5) << "health checks wait behind slow clients";
    dribbler.join();
    for (int i = 0; i < kHogs; ++i) {
        EXPECT_EQ(status_of(answers[i]), 408) << "slow client " << i << ": " << answers[i];
        EXPECT_EQ(body_of(answers[i]), "Solicitud rechazada: la solicitud tardó demasiado en llegar.");
    }
}

TEST(EngineHttpFront, IdleKeepAliveConnectionsHoldNoWorker) {
    auto engine = engine_test::start_listening();
    // Each asks again every two seconds, within the keep-alive time, so its connection never lapses.
    std::vector<std::unique_ptr<httplib::Client>> kept;
    for (int i = 0; i < kHogs; ++i) {
        kept.push_back(std::make_unique<httplib::Client>("127.0.0.1", engine->port));
        kept.back()->set_keep_alive(true);
    }
    std::atomic<bool> keep_asking{true};
    std::atomic<int> failures{0};
    std::jthread asker([&] {
        while (keep_asking) {
            for (auto& client : kept) {
                auto answer = client->Get("/health");
                if (!answer || answer->status != 200) ++failures;
            }
            for (int i = 0; i < 20 && keep_asking; ++i) std::this_thread::sleep_for(100ms);
        }
    });
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(health_checks_answered(engine->port, 10, 5s), 10) << "health checks wait behind idle connections";
    keep_asking = false;
    asker.join();
    EXPECT_EQ(failures.load(), 0);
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
    // 1025 MiB of zeros in about a megabyte: one mebibyte over the limit once decompressed.
    const std::string bomb = compress(std::string(1024 * 1024, '\0'), 1025);
    ASSERT_LT(bomb.size(), 2u * 1024u * 1024u);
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
    const std::string request_line = "GET /health HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(engine->port) + "\r\n";
    const auto fields = [](int count, std::size_t value_size) {
        std::string text;
        for (int i = 0; i < count; ++i) text += "X-Field-" + std::to_string(i) + ": " + std::string(value_size, 'v') + "\r\n";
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
        for (std::size_t i = 0; sending && i < c.repeat && !client.has_news(); ++i) sending = client.send(c.fields);
        if (sending && !client.has_news()) client.send("Connection: close\r\n\r\n");
        const std::string answer = client.read_all(30s);
        EXPECT_EQ(status_of(answer), c.status) << c.name << "\n" << answer.substr(0, 300);
        if (c.status == 431) {
            EXPECT_EQ(body_of(answer), "Solicitud rechazada: las cabeceras de la solicitud son demasiado grandes.")
                << c.name;
        }
    }
    EXPECT_LT(peak_resident_kib(engine->spawned.child->pid()), 128 * 1024);
    EXPECT_EQ(health_checks_answered(engine->port, 1, 30s), 1);
}

}  // namespace
