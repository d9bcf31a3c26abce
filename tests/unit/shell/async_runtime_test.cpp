/*
 * Checks that the worker pool outlives a throwing task, finishes its queue on destruction and runs
 * tasks side by side.
 */
#include "shell/async_runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>

namespace {

TEST(AsyncRuntime, RunsDetachedTasksAndSurvivesOneThatThrows) {
    std::atomic<int> ran{0};
    std::promise<void> last;
    {
        shell::AsyncRuntime runtime(2);
        runtime.spawn([] { throw std::runtime_error("boom"); });
        for (int i = 0; i < 50; ++i) runtime.spawn([&ran] { ++ran; });
        runtime.spawn([&last] { last.set_value(); });
        // Waiting for the last task does not prove the others are done, as the second worker may
        // still be counting.
        last.get_future().wait();
    }  // the destructor drains what is queued
    EXPECT_EQ(ran.load(), 50);
}

TEST(AsyncRuntime, ALongTaskDoesNotHoldBackOthers) {
    // One worker is parked at the gate, so the second must run the quick task.
    shell::AsyncRuntime runtime(2);
    std::promise<void> release;
    auto gate = release.get_future().share();
    runtime.spawn([gate] { gate.wait(); });  // like an output relay waiting on a pipe
    std::promise<int> quick;
    runtime.spawn([&quick] { quick.set_value(7); });
    EXPECT_EQ(quick.get_future().get(), 7);
    // Opens the gate before the runtime's destructor has to wait for the parked task.
    release.set_value();
}

}  // namespace
