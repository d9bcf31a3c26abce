/*
 * Runs queued tasks on a pool of threads that grows up to a limit when tasks outnumber idle
 * workers. One mutex guards the queue, the idle count, the worker list and the stop flag. stop
 * lets the workers drain the queue before it joins them, so it must not be called from a task: a
 * thread cannot join itself.
 */
#include "shell/async_runtime.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace shell {

// The limit is never below the starting count: 4 workers with a limit of 2 give a limit of 4.
AsyncRuntime::AsyncRuntime(std::size_t workers, std::size_t max_workers)
    : max_workers_(std::max<std::size_t>({1, workers, max_workers})) {
    workers = std::max<std::size_t>(1, workers);
    std::lock_guard lock(mutex_);
    workers_.reserve(max_workers_);
    for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

AsyncRuntime::~AsyncRuntime() {
    stop();
}

void AsyncRuntime::stop() {
    std::vector<std::jthread> workers;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Taken out under the lock but joined without it, since the workers need the mutex to
        // finish. A second stop finds no workers left to join.
        workers = std::move(workers_);
    }
    wake_.notify_all();
    workers.clear();  // jthread joins
}

void AsyncRuntime::spawn(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            std::fputs("background task dropped: the executor has stopped\n", stderr);
            return;
        }
        queue_.push_back(std::move(task));
        // With one idle worker and two queued tasks, 1 < 2 starts another thread.
        if (idle_ < queue_.size() && workers_.size() < max_workers_)
            workers_.emplace_back([this] { work(); });
    }
    wake_.notify_one();
}

void AsyncRuntime::work() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            ++idle_;
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            --idle_;
            if (queue_.empty()) return;  // stopping and drained
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        // The worker's boundary: a task's escaping exception must not end the process. Command
        // work has its own boundary, which answers the page; this one only logs.
        try {
            task();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "background task failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "background task failed\n");
        }
    }
}

}  // namespace shell
