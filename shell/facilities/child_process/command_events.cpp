/*
 * Hands a child's events from sending threads to a receiver through a mutex-guarded queue.
 */
#include "child_process/command_events.hpp"

namespace shell::child_process {

void EventChannel::send(CommandEvent event) {
    {
        std::lock_guard guard(mutex_);
        queue_.push_back(std::move(event));
    }
    ready_.notify_one();
}

void EventChannel::close() {
    {
        std::lock_guard guard(mutex_);
        closed_ = true;
    }
    ready_.notify_all();
}

std::optional<CommandEvent> EventChannel::recv() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return !queue_.empty() || closed_; });
    // Closing discards nothing: with two events still queued, the next two calls return them and
    // the third returns nothing.
    if (queue_.empty()) return std::nullopt;
    CommandEvent event = std::move(queue_.front());
    queue_.pop_front();
    return event;
}

}  // namespace shell::child_process
