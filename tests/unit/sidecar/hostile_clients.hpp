#pragma once
// Clients that run beside the well-formed load until they are destroyed: slow clients that send
// their heads a byte every 200 ms (and come back when they are dropped), and five hostile ones,
// each sending one kind of request the engine must refuse, over and over.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "raw_client.hpp"
#include "server/compressed_body.hpp"

namespace load_test {

using namespace std::chrono_literals;

// What the hostile clients were answered, by kind.
class HostileTally {
public:
    void record(const std::string& kind, int status) {
        std::lock_guard lock(mutex_);
        ++answers_[kind][status];
    }
    bool each_kind_answered() const {
        std::lock_guard lock(mutex_);
        return answers_.size() == kExpected.size();
    }
    // True when each kind was refused at least once, and only as it should be.
    bool each_kind_refused() const {
        std::lock_guard lock(mutex_);
        for (const auto& [kind, expected] : kExpected) {
            const auto found = answers_.find(kind);
            if (found == answers_.end() || !found->second.contains(expected)) return false;
            for (const auto& [status, count] : found->second)
                if (status != expected) return false;
        }
        return true;
    }
    std::string summary() const {
        std::lock_guard lock(mutex_);
        std::string text;
        for (const auto& [kind, statuses] : answers_) {
            text += text.empty() ? "" : ", ";
            text += kind;
            for (const auto& [status, count] : statuses)
                text += " " + std::to_string(count) + "x" + (status == 0 ? "closed" : std::to_string(status));
        }
        return text;
    }

private:
    inline static const std::map<std::string, int> kExpected = {
        {"slow head", 408},    {"gzip bomb", 413},    {"endless head", 431},
        {"stalled body", 400}, {"damaged gzip", 400}, {"length over the limit", 413},
    };
    mutable std::mutex mutex_;
    std::map<std::string, std::map<int, int>> answers_;
};

class HostileClients {
public:
    // 1025 MiB of zeros, a mebibyte over the limit once decompressed, in under five megabytes.
    static std::string gzip_bomb() {
        return http_front_test::compress(std::string(1024 * 1024, '\0'), 1025,
                                         http_front_test::Wrapping::Gzip, Z_BEST_SPEED);
    }

    HostileClients(int port, int slow_clients, const std::string& bomb, HostileTally& tally)
        : port_(port), tally_(tally), bomb_(bomb) {
        using http_front_test::compress;
        host_ = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
        threads_.emplace_back([this, slow_clients] { run_slow_clients(slow_clients); });
        const auto upload = [this](const std::string& extra, const std::string& length,
                                   const std::string& body) {
            return "POST /quenda/revision HTTP/1.1\r\n" + host_ + extra + "Content-Length: " + length +
                   "\r\n\r\n" + body;
        };
        repeat("gzip bomb", [=, this](http_front_test::RawClient& client) {
            client.send(upload("Content-Encoding: gzip\r\n", std::to_string(bomb_.size()), bomb_));
        });
        repeat("endless head", [this](http_front_test::RawClient& client) {
            const std::string fields = [] {
                std::string text;
                for (int i = 0; i < 500; ++i)
                    text += "X-Fill-" + std::to_string(i) + ": " + std::string(100, 'f') + "\r\n";
                return text;
            }();
            bool sending = client.send("GET /health HTTP/1.1\r\n" + host_);
            while (sending && !stop_ && !client.has_news()) sending = client.send(fields);
        });
        repeat("stalled body", [=](http_front_test::RawClient& client) {
            // Half of what it announces, then nothing: dropped once the engine has waited long enough.
            client.send(upload("", std::to_string(2 * 1024 * 1024), std::string(1024 * 1024, 'x')));
        });
        repeat("damaged gzip", [=](http_front_test::RawClient& client) {
            const std::string cut = compress("ISO-10303-21;\nHEADER;\nENDSEC;\n").substr(0, 20);
            client.send(upload("Content-Encoding: gzip\r\n", std::to_string(cut.size()), cut));
        });
        repeat("length over the limit", [=](http_front_test::RawClient& client) {
            client.send(upload("", "2147483648", "ISO-10303-21;"));
        });
    }
    ~HostileClients() {
        stop_ = true;
        for (auto& thread : threads_) thread.join();
    }
    HostileClients(const HostileClients&) = delete;
    HostileClients& operator=(const HostileClients&) = delete;

private:
    void repeat(const std::string& kind, std::function<void(http_front_test::RawClient&)> send) {
        threads_.emplace_back([this, kind, send] {
            while (!stop_) {
                http_front_test::RawClient client(port_);
                send(client);
                tally_.record(kind, http_front_test::status_of(client.read_all(60s)));
            }
        });
    }

    void run_slow_clients(int count) {
        std::vector<std::unique_ptr<http_front_test::RawClient>> clients(count);
        const std::string head_start = "GET /health HTTP/1.1\r\n" + host_ + "X-Slow: ";
        while (!stop_) {
            for (auto& client : clients) {
                if (client && (client->has_news() || !client->send("s"))) {
                    tally_.record("slow head", http_front_test::status_of(client->read_all(5s)));
                    client.reset();
                }
                if (!client) {
                    client = std::make_unique<http_front_test::RawClient>(port_);
                    client->send(head_start);
                }
            }
            std::this_thread::sleep_for(200ms);
        }
    }

    int port_;
    HostileTally& tally_;
    const std::string& bomb_;
    std::string host_;
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

}  // namespace load_test
