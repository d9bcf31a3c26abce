/*
 * Starts a child process and turns its output into events on a channel. spawn hands a supervising
 * task to the executor; that task runs one pump thread per output stream, waits for the child,
 * sends the final event and closes the channel. The task and the returned handle share ownership
 * of the process.
 */
#include "child_process/child_process.hpp"

#include <array>
#include <system_error>
#include <thread>

#include "shell/async_runtime.hpp"

#include "child_process/line_splitter.hpp"
#include "shell/os/platform.hpp"
#include "shell/os/self.hpp"

namespace shell::child_process {

namespace {

using os::ExitStatus;
using os::OutputStream;

constexpr std::size_t kReadChunk = 4096;

void pump(os::ChildProcess& process, OutputStream stream, EventChannel& channel) {
    const auto kind =
        stream == OutputStream::Stdout ? CommandEvent::Kind::Stdout : CommandEvent::Kind::Stderr;
    // Each pump has its own splitter, so pieces of stdout and stderr lines are not mixed.
    LineSplitter splitter;
    std::array<char, kReadChunk> buffer{};
    for (;;) {
        auto n = process.read(stream, buffer.data(), buffer.size());
        if (!n) {
            channel.send({CommandEvent::Kind::Error, n.error().message, {}, {}});
            break;
        }
        if (*n == 0) break;
        for (auto& line : splitter.push(std::string_view(buffer.data(), *n)))
            channel.send({kind, std::move(line), {}, {}});
    }
    // Runs after a read error as well as at the end of the stream, so text still held by the
    // splitter is sent either way.
    for (auto& line : splitter.finish()) channel.send({kind, std::move(line), {}, {}});
}

// Reads both streams and waits for the end; the termination event comes after every line.
void supervise(std::shared_ptr<os::ChildProcess> process, std::shared_ptr<EventChannel> channel) {
    {
        // Both streams are read at once, since a child blocked on a full pipe that nobody reads
        // might never end.
        std::jthread out([&] { pump(*process, OutputStream::Stdout, *channel); });
        std::jthread err([&] { pump(*process, OutputStream::Stderr, *channel); });
        ExitStatus status = process->wait();
        // The child can end while output is still unread. Joining here, not at the end of the
        // scope, puts the final event after both pumps have finished.
        out.join();
        err.join();
        channel->send({CommandEvent::Kind::Terminated, {}, status.code, status.signal});
    }
    channel->close();
}

}  // namespace

std::string sidecar_file_name(std::string_view name, bool windows) {
    std::string file(name);
    // On Windows "tool" becomes "tool.exe", while "tool.exe" stays as it is.
    if (windows && !file.ends_with(".exe")) file += ".exe";
    return file;
}

Result<Command> sidecar_command(std::string_view name) {
    auto executable = os::executable_path();
    if (!executable) return make_error("child_process", executable.error().message);
    return Command{executable->parent_path() / sidecar_file_name(name, os::kWindows), {}};
}

Result<Spawned> spawn(const Command& command, AsyncRuntime& executor) {
    auto launched = os::ChildProcess::start({command.program, command.args});
    if (!launched) return launched.error();
    // Shared so that the process object lives until both the supervising task and the caller's
    // handle have let go of it.
    std::shared_ptr<os::ChildProcess> process = std::move(*launched);
    auto channel = std::make_shared<EventChannel>();
    try {
        // The lambda copies both pointers, because the task may outlive this call and the returned
        // value.
        executor.spawn([process, channel] { supervise(process, channel); });
    } catch (const std::system_error& error) {
        // Nobody would ever read or reap it: do not leave it running.
        (void)process->kill();
        (void)process->wait();
        return make_error("child_process", std::string("cannot watch the child: ") + error.what());
    }
    return Spawned{EventReceiver(channel), std::make_unique<CommandChild>(process)};
}

}  // namespace shell::child_process
