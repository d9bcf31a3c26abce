// fork and exec with pipes. Between fork and exec the child runs only async-signal-safe calls,
// since the parent has other threads whose locks may be held.
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/close_range.h>
#include <sys/prctl.h>
#endif

#include <array>
#include <cerrno>
#include <mutex>

#include "fd.hpp"
#include "shell/os/child.hpp"

namespace shell::os {

namespace {

using posix::Fd;

Error child_error(const std::string& what, int error) {
    return posix::system_error("child_process", what, error);
}

struct Pipe {
    Fd read;
    Fd write;
};

Result<Pipe> make_pipe() {
    std::array<int, 2> fds{};
    if (::pipe2(fds.data(), O_CLOEXEC) != 0) return child_error("cannot create a pipe", errno);
    return Pipe{Fd(fds[0]), Fd(fds[1])};
}

// Runs in the forked child: only async-signal-safe calls until exec.
[[noreturn]] void exec_child(pid_t parent, const char* program, char* const argv[], int in, int out, int err,
                             int report) {
#ifdef __linux__
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died before the request above took effect.
    if (::getppid() != parent) ::_exit(127);
#else
    (void)parent;
#endif
    if (::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0) {
        int error = errno;
        (void)!::write(report, &error, sizeof error);
        ::_exit(127);
    }
    // Start with a clean signal state: nothing blocked, SIGPIPE back to its default.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &default_action, nullptr);
#ifdef __linux__
    // Whatever else the application has open (sockets, files) stays out of the child.
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
#endif
    ::execv(program, argv);
    int error = errno;
    (void)!::write(report, &error, sizeof error);
    ::_exit(127);
}

}  // namespace

struct ChildProcess::State {
    pid_t pid;
    Fd stdin_fd, stdout_fd, stderr_fd;
    std::mutex stdin_mutex;
    std::mutex state_mutex;
    bool reaped = false;
};

ChildProcess::ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}
ChildProcess::~ChildProcess() = default;

Result<std::unique_ptr<ChildProcess>> ChildProcess::start(const ChildSpec& spec) {
    auto in = make_pipe();
    if (!in) return in.error();
    auto out = make_pipe();
    if (!out) return out.error();
    auto err = make_pipe();
    if (!err) return err.error();
    auto report = make_pipe();
    if (!report) return report.error();

    // Everything the child needs is prepared before fork.
    const std::string program = spec.program.string();
    std::vector<std::string> storage;
    storage.push_back(program);
    storage.insert(storage.end(), spec.args.begin(), spec.args.end());
    std::vector<char*> argv;
    for (auto& arg : storage) argv.push_back(arg.data());
    argv.push_back(nullptr);

    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) return child_error("cannot start " + program, errno);
    if (pid == 0)
        exec_child(parent, program.c_str(), argv.data(), in->read.get(), out->write.get(), err->write.get(),
                   report->write.get());

    in->read.reset();
    out->write.reset();
    err->write.reset();
    report->write.reset();
    // The report pipe closes unread at a successful exec; otherwise it carries errno.
    int error = 0;
    ssize_t n;
    while ((n = ::read(report->read.get(), &error, sizeof error)) < 0 && errno == EINTR) {
    }
    if (n > 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return child_error("cannot start " + program, error);
    }
    auto state = std::make_unique<State>();
    state->pid = pid;
    state->stdin_fd = std::move(in->write);
    state->stdout_fd = std::move(out->read);
    state->stderr_fd = std::move(err->read);
    return std::make_unique<ChildProcess>(std::move(state));
}

long long ChildProcess::id() const {
    return state_->pid;
}

Result<std::size_t> ChildProcess::read(OutputStream stream, char* buffer, std::size_t size) {
    const int fd = stream == OutputStream::Stdout ? state_->stdout_fd.get() : state_->stderr_fd.get();
    for (;;) {
        ssize_t n = ::read(fd, buffer, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return child_error("cannot read the child's output", errno);
    }
}

Result<void> ChildProcess::write_stdin(std::string_view bytes) {
    std::lock_guard guard(state_->stdin_mutex);
    // A child that closed its input must not end the whole application with SIGPIPE: block it on
    // this thread and swallow the one the write raised.
    sigset_t pipe_only, previous;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_only, &previous);
    int failure = 0;
    while (!bytes.empty()) {
        ssize_t n = ::write(state_->stdin_fd.get(), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            failure = errno;
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (failure == EPIPE) {
        const timespec no_wait{0, 0};
        sigtimedwait(&pipe_only, nullptr, &no_wait);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (failure != 0) return child_error("cannot write to the child's input", failure);
    return {};
}

ExitStatus ChildProcess::wait() {
    // Wait without reaping first: until the reap below, under the lock, the process id cannot be
    // reused, so kill() never signals a stranger.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(state_->pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    std::lock_guard guard(state_->state_mutex);
    int status = 0;
    while (::waitpid(state_->pid, &status, 0) < 0 && errno == EINTR) {
    }
    state_->reaped = true;
    ExitStatus result;
    if (WIFEXITED(status)) result.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

Result<void> ChildProcess::kill() {
    std::lock_guard guard(state_->state_mutex);
    if (state_->reaped) return {};
    if (::kill(state_->pid, SIGKILL) != 0 && errno != ESRCH)
        return child_error("cannot terminate the child", errno);
    return {};
}

}  // namespace shell::os
