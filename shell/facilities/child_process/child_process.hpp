#pragma once
// The child-process facility's programming interface: prepare a command (for instance a sidecar
// shipped beside the application), spawn it, and get the ordered stream of its output lines and
// end, plus a handle to terminate it or write to its input. The facility reads the child's
// output and waits for its end on the executor it is given.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "child_process/command_events.hpp"
#include "shell/os/child.hpp"
#include "shell/result.hpp"

namespace shell {
class AsyncRuntime;
}

namespace shell::child_process {

struct Command {
    std::filesystem::path program;
    std::vector<std::string> args;
};

// The file name of a sidecar: the name itself, with ".exe" on Windows unless it ends in it.
std::string sidecar_file_name(std::string_view name, bool windows);

// A command for the sidecar `name` installed in the directory of the application's executable.
// Fails when that directory cannot be determined.
Result<Command> sidecar_command(std::string_view name);

class CommandChild {
public:
    explicit CommandChild(std::shared_ptr<os::ChildProcess> process) : process_(std::move(process)) {}
    long long pid() const { return process_->id(); }
    // Forced termination; does not wait for the process to vanish. Success when the child has
    // already ended.
    Result<void> kill() { return process_->kill(); }
    Result<void> write(std::string_view bytes) { return process_->write_stdin(bytes); }

private:
    std::shared_ptr<os::ChildProcess> process_;
};

struct Spawned {
    EventReceiver events;
    std::unique_ptr<CommandChild> child;
};

// Starts the command with its environment and working directory inherited and its three
// standard streams as pipes (shell/os/child.hpp: the child dies with the application). Its output
// is read and its end awaited by a task on `executor`, which ends once the child has ended and its
// output is drained.
Result<Spawned> spawn(const Command& command, AsyncRuntime& executor);

}  // namespace shell::child_process
