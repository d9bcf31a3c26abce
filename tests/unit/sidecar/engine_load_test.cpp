// The engine under load on the loopback address: rounds of 200 concurrent health checks and 20
// concurrent reviews of a sample model, while 20 slow clients send their heads a byte at a time
// and 5 hostile clients send what the engine must refuse (a compressed body that inflates past the
// limit, an endless head, a body that stops halfway, a damaged compressed body, a length over the
// limit). Every well-formed request must be answered correctly, and once the hostile clients stop
// the engine's resident memory must come back to within a tenth of what the first rounds settled
// at. The load lasts TARVELA_LOAD_SECONDS (15 unless set; bench/engine-load.sh runs it for a
// minute) and prints its latencies.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string_view>
#include <thread>
#include <vector>

#include "engine_process.hpp"
#include "hostile_clients.hpp"
#include "test_data.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kHealthChecksPerRound = 200;
constexpr int kReviewsPerRound = 20;
constexpr int kWarmUpRounds = 3;
constexpr int kMaxRounds = 5000;
constexpr int kSlowClients = 20;

std::chrono::seconds load_time() {
    const char* setting = std::getenv("TARVELA_LOAD_SECONDS");
    return std::chrono::seconds(setting != nullptr ? std::max(1, std::atoi(setting)) : 15);
}

// The engine's resident memory (VmRSS), or one part of it (RssAnon: what it allocated itself).
long resident_kib(long long pid, std::string_view field = "VmRSS:") {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field)) return std::stol(line.substr(field.size()));
    return -1;
}

struct Tally {
    std::atomic<int> sent{0};
    std::atomic<int> answered{0};
    std::atomic<int> failed{0};
    std::mutex mutex;
    std::map<std::string, int> faults;  // what went wrong, with how often
    std::vector<double> latencies_ms;

    void record(Clock::time_point started, const httplib::Result& answer, bool correct) {
        const auto ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        if (answer) ++answered;
        std::lock_guard lock(mutex);
        latencies_ms.push_back(ms);
        if (correct) return;
        ++failed;
        ++faults[answer ? "status " + std::to_string(answer->status) : httplib::to_string(answer.error())];
    }
    double percentile(double share) {
        std::lock_guard lock(mutex);
        if (latencies_ms.empty()) return 0;
        std::sort(latencies_ms.begin(), latencies_ms.end());
        const auto at = static_cast<std::size_t>(share * static_cast<double>(latencies_ms.size() - 1));
        return latencies_ms[at];
    }
};

// One request on a connection of its own, timed and tallied; `correct` judges the answer.
template <class Send, class Check>
void request(int port, Tally& tally, const Send& send, const Check& correct) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(60, 0);
    client.set_read_timeout(120, 0);
    // Counted before sending, so a request that gets no response shows up as a gap between sent
    // and answered.
    ++tally.sent;
    const auto started = Clock::now();
    const auto answer = send(client);
    tally.record(started, answer, correct(answer));
}

void run_round(int port, const std::string& model, Tally& tally) {
    // A `jthread` joins when destroyed, so the function returns only after each client has
    // finished. That also keeps the references the lambdas capture valid for as long as they are
    // used.
    std::vector<std::jthread> clients;
    clients.reserve(kHealthChecksPerRound + kReviewsPerRound);
    for (int i = 0; i < kReviewsPerRound; ++i) {
        clients.emplace_back([&] {
            request(
                port, tally,
                [&](httplib::Client& client) {
                    return client.Post("/quenda/revision", model, "application/octet-stream");
                },
                [](const httplib::Result& answer) {
                    if (!answer || answer->status != 200) return false;
                    // Exceptions are turned off for the parse because one that escaped a thread
                    // would end the whole test program; bad JSON gives a discarded value instead.
                    auto summary = nlohmann::json::parse(answer->body, nullptr, false);
                    return !summary.is_discarded() && summary.value("entityCount", 0) > 0;
                });
        });
    }
    // The health checks start after the reviews, so they compete with reviews that are under way.
    for (int i = 0; i < kHealthChecksPerRound; ++i) {
        clients.emplace_back([&] {
            request(
                port, tally, [](httplib::Client& client) { return client.Get("/health"); },
                [](const httplib::Result& answer) {
                    return answer && answer->status == 200 && answer->body == "ok";
                });
        });
    }
}

TEST(EngineLoad, KeepsServingEveryRequestBesideHostileClientsAndGivesMemoryBack) {
    SKIP_WITHOUT_DATA(TARVELA_SAMPLES_DIR);
    const std::string model = engine_test::file_text(TARVELA_SAMPLES_DIR "/Ifc4_WallElementedCase.ifc");
    ASSERT_FALSE(model.empty());
    auto engine = engine_test::start_listening();
    const long long pid = engine->spawned.child->pid();
    const long before_kib = resident_kib(pid);

    // The resident memory once it has stopped falling: the engine gives freed memory back a
    // moment after it falls idle.
    const auto quiet_kib = [pid] {
        long last = resident_kib(pid);
        for (int unchanged = 0, i = 0; unchanged < 15 && i < 200; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const long now = resident_kib(pid);
            unchanged = now == last ? unchanged + 1 : 0;
            last = now;
        }
        return last;
    };
    const std::string bomb = load_test::HostileClients::gzip_bomb();

    // The warm-up runs until every hostile kind has been answered, so that what the engine keeps
    // for good after a first use (thread stacks, tables built once) is counted before the load.
    Tally tally;
    int rounds = 0;
    {
        load_test::HostileTally warm_up;
        load_test::HostileClients beside(engine->port, kSlowClients, bomb, warm_up);
        while (rounds < kMaxRounds && (rounds < kWarmUpRounds || !warm_up.each_kind_answered())) {
            run_round(engine->port, model, tally);
            ++rounds;
        }
    }
    const int warm_up_rounds = rounds;
    const long settled_kib = quiet_kib();
    const long settled_anon_kib = resident_kib(pid, "RssAnon:");

    double seconds = 0;
    load_test::HostileTally hostile;
    long loaded_kib = 0;
    {
        load_test::HostileClients beside(engine->port, kSlowClients, bomb, hostile);
        const auto load_start = Clock::now();
        while (rounds < warm_up_rounds + kMaxRounds && Clock::now() - load_start < load_time()) {
            run_round(engine->port, model, tally);
            ++rounds;
        }
        seconds = std::chrono::duration<double>(Clock::now() - load_start).count();
        loaded_kib = resident_kib(pid);
    }
    const long after_kib = quiet_kib();
    const long after_anon_kib = resident_kib(pid, "RssAnon:");

    std::printf(
        "engine load: %d rounds (%d warm-up) of %d health checks + %d reviews in %.1f s beside %d slow "
        "clients and 5 hostile ones; %d requests sent, %d answered, %d failed; latency p50 %.1f ms, p99 "
        "%.1f ms, slowest %.1f ms; hostile: %s; resident memory %ld KiB at start, %ld KiB after warm-up, "
        "%ld KiB under load, %ld KiB after (of it allocated: %ld KiB after warm-up, %ld KiB after)\n",
        rounds, warm_up_rounds, kHealthChecksPerRound, kReviewsPerRound, seconds, kSlowClients,
        tally.sent.load(), tally.answered.load(), tally.failed.load(), tally.percentile(0.5),
        tally.percentile(0.99), tally.percentile(1.0), hostile.summary().c_str(), before_kib, settled_kib,
        loaded_kib, after_kib, settled_anon_kib, after_anon_kib);

    for (const auto& [fault, count] : tally.faults) std::printf("  %d x %s\n", count, fault.c_str());
    EXPECT_EQ(tally.sent.load(), rounds * (kHealthChecksPerRound + kReviewsPerRound));
    EXPECT_EQ(tally.answered.load(), tally.sent.load()) << "lost requests";
    EXPECT_EQ(tally.failed.load(), 0);
    EXPECT_TRUE(hostile.each_kind_refused()) << hostile.summary();
    ASSERT_GT(settled_kib, 0);
    EXPECT_LE(after_kib, settled_kib * 11 / 10);
}

}  // namespace
