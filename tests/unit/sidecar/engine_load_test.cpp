// The engine under load on the loopback address: rounds of 200 concurrent health checks and 20
// concurrent reviews of a sample model, for about a minute (at most 300 rounds). Every request must
// be answered correctly, and the engine's resident memory after the last round must not have
// grown beyond what the first rounds settled at.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "engine_process.hpp"
#include "test_data.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Together with the reviews this makes 220 connections open in one round.
constexpr int kHealthChecksPerRound = 200;
constexpr int kReviewsPerRound = 20;
constexpr int kWarmUpRounds = 3;
constexpr int kMaxRounds = 300;
// The time limit and the round limit work together: whichever is reached first ends the load.
constexpr auto kLoadTime = std::chrono::seconds(60);
// Allocator arenas settle during the warm-up; a leak of even one sample per review would add
// about 20 MiB per round.
constexpr long kAllowedGrowthKiB = 16 * 1024;

// Reads the resident size from the process's status file. `stol` skips the blanks after the
// 6-character label and stops before the unit. The result is -1 when the file or the line is not
// there, as after the process has ended.
long resident_kib(long long pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    return -1;
}

// One tally is shared by all client threads. The counters are atomic, but the map is not, so it
// has a mutex of its own.
struct Tally {
    std::atomic<int> sent{0};
    std::atomic<int> answered{0};
    std::atomic<int> failed{0};
    std::atomic<long long> slowest_ms{0};
    std::mutex faults_mutex;
    std::map<std::string, int> faults;  // what went wrong, with how often

    void record(Clock::time_point started, const httplib::Result& answer, bool correct) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
        long long previous = slowest_ms.load();
        // Raises the maximum without a lock. A failed exchange loads the current value into
        // `previous`, and the loop ends once that is no smaller than `ms`: with 40 stored, threads
        // bringing 70 and 90 leave 90 in either order.
        while (ms > previous && !slowest_ms.compare_exchange_weak(previous, ms)) {
        }
        // Any HTTP response counts as answered, even an error status, so a 500 is both answered
        // and failed, while a dropped connection is failed alone.
        if (answer) ++answered;
        if (correct) return;
        ++failed;
        std::lock_guard lock(faults_mutex);
        // Faults are grouped by status or by transport error, which keeps the report short however
        // many requests fail.
        ++faults[answer ? "status " + std::to_string(answer->status) : httplib::to_string(answer.error())];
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

TEST(EngineLoad, KeepsServingEveryRequestWithoutGrowingInMemory) {
    SKIP_WITHOUT_DATA(TARVELA_SAMPLES_DIR);
    const std::string model = engine_test::file_text(TARVELA_SAMPLES_DIR "/Ifc4_WallElementedCase.ifc");
    ASSERT_FALSE(model.empty());
    auto engine = engine_test::start_listening();
    const long long pid = engine->spawned.child->pid();
    const long before_kib = resident_kib(pid);

    Tally tally;
    for (int i = 0; i < kWarmUpRounds; ++i) run_round(engine->port, model, tally);
    // Growth is measured from here and not from `before_kib`, which is only printed.
    const long settled_kib = resident_kib(pid);

    const auto load_start = Clock::now();
    int rounds = kWarmUpRounds;
    // The clock is read between rounds, so the last round may run past the limit. The count starts
    // at the warm-up rounds, which therefore use up part of the maximum.
    while (rounds < kMaxRounds && Clock::now() - load_start < kLoadTime) {
        run_round(engine->port, model, tally);
        ++rounds;
    }
    const auto seconds = std::chrono::duration<double>(Clock::now() - load_start).count();
    const long after_kib = resident_kib(pid);

    // Printed ahead of the checks, so the figures are there even when one of them fails.
    std::printf(
        "engine load: %d rounds (%d warm-up) of %d health checks + %d reviews; %d requests sent, %d "
        "answered, "
        "%d failed; %.1f s after warm-up; slowest answer %lld ms; resident memory %ld KiB at start, %ld KiB "
        "after warm-up, %ld KiB after the last round\n",
        rounds, kWarmUpRounds, kHealthChecksPerRound, kReviewsPerRound, tally.sent.load(),
        tally.answered.load(), tally.failed.load(), seconds, tally.slowest_ms.load(), before_kib, settled_kib,
        after_kib);

    // No lock is needed here, since the threads of every round have been joined.
    for (const auto& [fault, count] : tally.faults) std::printf("  %d x %s\n", count, fault.c_str());
    // Ten rounds, for example, must have sent 2200 requests.
    EXPECT_EQ(tally.sent.load(), rounds * (kHealthChecksPerRound + kReviewsPerRound));
    EXPECT_EQ(tally.answered.load(), tally.sent.load()) << "lost requests";
    EXPECT_EQ(tally.failed.load(), 0);
    // `resident_kib` gives -1 when it finds no figure, and a difference from that would mean
    // nothing.
    ASSERT_GT(settled_kib, 0);
    EXPECT_LE(after_kib - settled_kib, kAllowedGrowthKiB);
}

}  // namespace
