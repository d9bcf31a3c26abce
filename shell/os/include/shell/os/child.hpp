#pragma once
// A child program with its three standard streams as pipes. POSIX: fork and exec; the child asks
// for SIGKILL at its parent's death on Linux. Windows: CreateProcessW without a console window
// (CREATE_NO_WINDOW), assigned before it runs to a job object that kills it when the job's last
// handle closes, so that it dies with the application however the application ends.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.hpp"

namespace shell::os {

enum class OutputStream { Stdout, Stderr };

struct ExitStatus {
    std::optional<int> code;    // when the child exited (Windows: also when it was terminated)
    std::optional<int> signal;  // POSIX: when a signal ended it
};

// Program and arguments (after the program); environment and working directory are inherited.
struct ChildSpec {
    std::filesystem::path program;
    std::vector<std::string> args;
};

// Thread use: one thread per output stream may read, another may wait, and any thread may kill
// or write, at the same time.
class ChildProcess {
public:
    // Starts the program. Linux ties the child to the calling thread's life (PR_SET_PDEATHSIG
    // follows the thread, not the process): start it from a thread that lives as long as the
    // child may run, such as the main thread.
    static Result<std::unique_ptr<ChildProcess>> start(const ChildSpec& spec);

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Closes the pipes. A child still running goes on under POSIX; on Windows it ends with its
    // job, whose only handle this object holds. The facility keeps the object until wait() returns.
    ~ChildProcess();

    long long id() const;
    // Blocks for the next bytes of a stream; 0 at its end.
    Result<std::size_t> read(OutputStream stream, char* buffer, std::size_t size);
    Result<void> write_stdin(std::string_view bytes);
    // Blocks until the child has ended and releases what the system keeps of it.
    ExitStatus wait();
    // Forced termination (SIGKILL; Windows: exit code 1); returns at once. Success when the child
    // has already ended.
    Result<void> kill();

    struct State;  // each half defines it
    explicit ChildProcess(std::unique_ptr<State> state);

private:
    std::unique_ptr<State> state_;
};

}  // namespace shell::os
