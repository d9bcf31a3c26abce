// The POSIX launcher: fork and exec with pipes. Between fork and exec the child runs only
// async-signal-safe calls, since the parent has other threads whose locks may be held.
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
#include <cstring>
#include <mutex>

#include "child_process/process_launcher.hpp"

namespace shell::child_process {

namespace {

Error system_error(const std::string& what, int error) {
    return make_error("child_process", what + ": " + std::strerror(error));
}

// A file descriptor closed on destruction.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        reset(std::exchange(other.fd_, -1));
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

struct Pipe {
    Fd read;
    Fd write;
};

Result<Pipe> make_pipe() {
    std::array<int, 2> fds{};
    if (::pipe2(fds.data(), O_CLOEXEC) != 0) return system_error("cannot create a pipe", errno);
    return Pipe{Fd(fds[0]), Fd(fds[1])};
}

class PosixProcess final : public LaunchedProcess {
public:
    PosixProcess(pid_t pid, Fd in, Fd out, Fd err)
        : pid_(pid), stdin_(std::move(in)), stdout_(std::move(out)), stderr_(std::move(err)) {}

    long long id() const override { return pid_; }

    Result<std::size_t> read(OutputStream stream, char* buffer, std::size_t size) override {
        int fd = stream == OutputStream::Stdout ? stdout_.get() : stderr_.get();
        for (;;) {
            ssize_t n = ::read(fd, buffer, size);
            if (n >= 0) return static_cast<std::size_t>(n);
            if (errno != EINTR) return system_error("cannot read the child's output", errno);
        }
    }

    Result<void> write_stdin(std::string_view bytes) override {
        std::lock_guard guard(stdin_mutex_);
        // A child that closed its input must not end the whole application with SIGPIPE: block
        // it on this thread and swallow the one the write raised.
        sigset_t pipe_only, previous;
        sigemptyset(&pipe_only);
        sigaddset(&pipe_only, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_only, &previous);
        int failure = 0;
        while (!bytes.empty()) {
            ssize_t n = ::write(stdin_.get(), bytes.data(), bytes.size());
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
        if (failure != 0) return system_error("cannot write to the child's input", failure);
        return {};
    }

    ExitStatus wait() override {
        // Wait without reaping first: until the reap below, under the lock, the process id
        // cannot be reused, so kill() never signals a stranger.
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
        }
        std::lock_guard guard(state_mutex_);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
        ExitStatus result;
        if (WIFEXITED(status)) result.code = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
        return result;
    }

    Result<void> kill() override {
        std::lock_guard guard(state_mutex_);
        if (reaped_) return {};
        if (::kill(pid_, SIGKILL) != 0 && errno != ESRCH)
            return system_error("cannot terminate the child", errno);
        return {};
    }

private:
    pid_t pid_;
    Fd stdin_, stdout_, stderr_;
    std::mutex stdin_mutex_;
    std::mutex state_mutex_;
    bool reaped_ = false;
};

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

class PosixLauncher final : public ProcessLauncher {
public:
    Result<std::unique_ptr<LaunchedProcess>> launch(const LaunchSpec& spec) override {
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
        if (pid < 0) return system_error("cannot start " + program, errno);
        if (pid == 0)
            exec_child(parent, program.c_str(), argv.data(), in->read.get(), out->write.get(),
                       err->write.get(), report->write.get());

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
            return system_error("cannot start " + program, error);
        }
        return std::unique_ptr<LaunchedProcess>(std::make_unique<PosixProcess>(
            pid, std::move(in->write), std::move(out->read), std::move(err->read)));
    }

    Result<std::filesystem::path> executable_dir() override {
        std::error_code error;
        auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error) return make_error("child_process", "cannot locate the executable: " + error.message());
        return exe.parent_path();
    }

    bool windows() const override { return false; }
};

}  // namespace

std::unique_ptr<ProcessLauncher> make_native_launcher() {
    return std::make_unique<PosixLauncher>();
}

}  // namespace shell::child_process
