#pragma once
// The application's one executor: a bounded pool of worker threads for command work and
// background tasks (for example draining a child's output). Tasks run in the order they were
// spawned as workers become free; a task that finds every worker busy gets a new one, up to the
// bound, so that a long task (an output relay, a download) does not hold back short ones.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace shell {

class AsyncRuntime {
public:
    static constexpr std::size_t kMaxWorkers = 16;

    explicit AsyncRuntime(std::size_t workers = 2, std::size_t max_workers = kMaxWorkers);
    // Stops: see stop().
    ~AsyncRuntime();
    AsyncRuntime(const AsyncRuntime&) = delete;
    AsyncRuntime& operator=(const AsyncRuntime&) = delete;

    void spawn(std::function<void()> task);
    // Waits for queued and running tasks (each must end on its own: its input closes, its child
    // is killed, its time limit passes) and ends the workers. Tasks spawned afterwards are dropped.
    // Must not be called from a task.
    void stop();

private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::size_t idle_ = 0;
    std::size_t max_workers_;
    std::vector<std::jthread> workers_;
};

}  // namespace shell
