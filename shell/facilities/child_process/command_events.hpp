#pragma once
// What a spawned child reports, as one ordered stream: its output lines, read failures, and
// finally its end. The stream ends after the child has ended and every line read was delivered.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace shell::child_process {

struct CommandEvent {
    enum class Kind { Stdout, Stderr, Error, Terminated };
    Kind kind;
    // Stdout/Stderr: the line's bytes, terminator included; Error: a description.
    std::string data;
    // Terminated: the exit code, or the signal that ended the child.
    std::optional<int> code;
    std::optional<int> signal;
};

class EventChannel {
public:
    void send(CommandEvent event);
    void close();
    // Blocks until an event arrives; nothing once the channel is closed and drained.
    std::optional<CommandEvent> recv();

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<CommandEvent> queue_;
    bool closed_ = false;
};

// The reading end handed to whoever drains the child's output.
class EventReceiver {
public:
    explicit EventReceiver(std::shared_ptr<EventChannel> channel) : channel_(std::move(channel)) {}
    std::optional<CommandEvent> recv() { return channel_->recv(); }

private:
    std::shared_ptr<EventChannel> channel_;
};

}  // namespace shell::child_process
