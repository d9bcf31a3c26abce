#pragma once
// The platform part of the child-process facility: starting a program with its three standard
// streams as pipes, and the few operations the portable part needs on it. The POSIX launcher
// implements it here; a Windows backend implements the same interface with CreateProcessW and
// anonymous pipes (no console window: CREATE_NO_WINDOW).
//
// A launched child must not outlive the application when the application dies without cleaning
// up (crash, forced kill). On Linux the child asks for SIGKILL at its parent's death
// (PR_SET_PDEATHSIG); on Windows the equivalent is a job object with
// JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE that the child is assigned to before it runs.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.hpp"

namespace shell::child_process {

enum class OutputStream { Stdout, Stderr };

struct ExitStatus {
    std::optional<int> code;    // when the child exited
    std::optional<int> signal;  // when a signal ended it
};

// Program, arguments, and the inherited environment and working directory.
struct LaunchSpec {
    std::filesystem::path program;
    std::vector<std::string> args;
};

// Thread use: one thread per output stream may read, another may wait, and any thread may kill
// or write, at the same time.
class LaunchedProcess {
public:
    virtual ~LaunchedProcess() = default;
    virtual long long id() const = 0;
    // Blocks for the next bytes of a stream; 0 at its end.
    virtual Result<std::size_t> read(OutputStream stream, char* buffer, std::size_t size) = 0;
    virtual Result<void> write_stdin(std::string_view bytes) = 0;
    // Blocks until the child has ended and releases what the system keeps of it.
    virtual ExitStatus wait() = 0;
    // Forced termination; returns at once. Success when the child has already ended.
    virtual Result<void> kill() = 0;
};

class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // The child is tied to the calling thread's life on Linux (see above): launch from a thread
    // that lives as long as the child may run, such as the main thread.
    virtual Result<std::unique_ptr<LaunchedProcess>> launch(const LaunchSpec& spec) = 0;
    // The directory of the running executable.
    virtual Result<std::filesystem::path> executable_dir() = 0;
    virtual bool windows() const = 0;
};

// The launcher of the platform this build targets.
std::unique_ptr<ProcessLauncher> make_native_launcher();

}  // namespace shell::child_process
