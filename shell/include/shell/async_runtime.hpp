#pragma once
// A small pool of worker threads for detached background tasks (for example draining a child's
// output). Tasks run in the order they were spawned as workers become free.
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
    explicit AsyncRuntime(std::size_t workers = 2);
    // Waits for queued and running tasks: a detached task must end on its own (its input closes).
    ~AsyncRuntime();
    AsyncRuntime(const AsyncRuntime&) = delete;
    AsyncRuntime& operator=(const AsyncRuntime&) = delete;

    void spawn(std::function<void()> task);

private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::jthread> workers_;
};

}  // namespace shell
