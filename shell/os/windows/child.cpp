// CreateProcessW with anonymous pipes. The child starts suspended, joins a job object that kills
// its processes when the job's last handle closes (this process holds the only one, so the child
// dies with the application however it ends), and only then runs.
#include <windows.h>

#include <algorithm>
#include <array>
#include <mutex>

#include "handle.hpp"
#include "shell/os/child.hpp"
#include "shell/os/command_line.hpp"

namespace shell::os {

namespace {

using windows::UniqueHandle;

Error child_error(const std::string& what, DWORD error = ::GetLastError()) {
    return windows::system_error("child_process", what, error);
}

struct Pipe {
    UniqueHandle read;
    UniqueHandle write;
};

// Both ends start non-inheritable; the child's ends are handed over by an explicit list.
Result<Pipe> make_pipe() {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!::CreatePipe(&read, &write, nullptr, 0)) return child_error("cannot create a pipe");
    return Pipe{UniqueHandle(read), UniqueHandle(write)};
}

Result<void> make_inheritable(const UniqueHandle& handle) {
    if (!::SetHandleInformation(handle.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
        return child_error("cannot hand a pipe to the child");
    return {};
}

// The attribute list that limits inheritance to the child's three pipe ends, so that children
// started at the same time from other threads do not inherit each other's pipes.
class HandleList {
public:
    static Result<std::unique_ptr<HandleList>> make(std::array<HANDLE, 3> handles) {
        auto list = std::unique_ptr<HandleList>(new HandleList(handles));
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        list->storage_.resize(size);
        auto* attributes = list->attributes();
        if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &size))
            return child_error("cannot prepare the child's attributes");
        list->initialized_ = true;
        if (!::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                         list->handles_.data(), sizeof(HANDLE) * list->handles_.size(),
                                         nullptr, nullptr))
            return child_error("cannot prepare the child's attributes");
        return list;
    }
    HandleList(const HandleList&) = delete;
    HandleList& operator=(const HandleList&) = delete;
    ~HandleList() {
        if (initialized_) ::DeleteProcThreadAttributeList(attributes());
    }
    LPPROC_THREAD_ATTRIBUTE_LIST attributes() {
        return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    }

private:
    explicit HandleList(std::array<HANDLE, 3> handles) : handles_(handles) {}
    std::array<HANDLE, 3> handles_;
    std::string storage_;
    bool initialized_ = false;
};

Result<UniqueHandle> make_kill_on_close_job() {
    UniqueHandle job(::CreateJobObjectW(nullptr, nullptr));
    if (!job) return child_error("cannot create a job object");
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
        return child_error("cannot configure the job object");
    return job;
}

}  // namespace

struct ChildProcess::State {
    UniqueHandle job;
    UniqueHandle process;
    DWORD pid = 0;
    UniqueHandle stdin_write, stdout_read, stderr_read;
    std::mutex stdin_mutex;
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
    for (const auto* end : {&in->read, &out->write, &err->write})
        if (auto made = make_inheritable(*end); !made) return made.error();
    auto job = make_kill_on_close_job();
    if (!job) return job.error();
    auto list = HandleList::make({in->read.get(), out->write.get(), err->write.get()});
    if (!list) return list.error();

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = in->read.get();
    startup.StartupInfo.hStdOutput = out->write.get();
    startup.StartupInfo.hStdError = err->write.get();
    startup.lpAttributeList = (*list)->attributes();

    const std::string program = windows::narrow(spec.program.native());
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), spec.args.begin(), spec.args.end());
    // CreateProcessW may write into the command line it is given.
    std::wstring command_line = windows::widen(windows_command_line(argv));
    PROCESS_INFORMATION info{};
    const DWORD flags =
        CREATE_NO_WINDOW | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT;
    if (!::CreateProcessW(spec.program.native().c_str(), command_line.data(), nullptr, nullptr, TRUE, flags,
                          nullptr, nullptr, &startup.StartupInfo, &info))
        return child_error("cannot start " + program);
    UniqueHandle process(info.hProcess);
    UniqueHandle thread(info.hThread);
    if (!::AssignProcessToJobObject(job->get(), process.get())) {
        const DWORD error = ::GetLastError();
        ::TerminateProcess(process.get(), 1);
        return child_error("cannot tie " + program + " to the application", error);
    }
    if (::ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
        const DWORD error = ::GetLastError();
        ::TerminateProcess(process.get(), 1);
        return child_error("cannot start " + program, error);
    }
    auto state = std::make_unique<State>();
    state->job = std::move(*job);
    state->process = std::move(process);
    state->pid = info.dwProcessId;
    state->stdin_write = std::move(in->write);
    state->stdout_read = std::move(out->read);
    state->stderr_read = std::move(err->read);
    // The child's ends close here with `in`, `out` and `err`: reading sees the end of a stream
    // once the child (and whatever inherited from it) closed them.
    return std::make_unique<ChildProcess>(std::move(state));
}

long long ChildProcess::id() const {
    return state_->pid;
}

Result<std::size_t> ChildProcess::read(OutputStream stream, char* buffer, std::size_t size) {
    HANDLE pipe = stream == OutputStream::Stdout ? state_->stdout_read.get() : state_->stderr_read.get();
    DWORD n = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
    if (::ReadFile(pipe, buffer, wanted, &n, nullptr)) return static_cast<std::size_t>(n);
    const DWORD error = ::GetLastError();
    if (error == ERROR_BROKEN_PIPE) return std::size_t{0};
    return child_error("cannot read the child's output", error);
}

Result<void> ChildProcess::write_stdin(std::string_view bytes) {
    std::lock_guard guard(state_->stdin_mutex);
    while (!bytes.empty()) {
        DWORD n = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), MAXDWORD));
        if (!::WriteFile(state_->stdin_write.get(), bytes.data(), wanted, &n, nullptr))
            return child_error("cannot write to the child's input");
        bytes.remove_prefix(n);
    }
    return {};
}

ExitStatus ChildProcess::wait() {
    // The handle keeps the process id from being reused, so kill() never reaches a stranger.
    ::WaitForSingleObject(state_->process.get(), INFINITE);
    DWORD code = 0;
    ExitStatus status;
    if (::GetExitCodeProcess(state_->process.get(), &code)) status.code = static_cast<int>(code);
    return status;
}

Result<void> ChildProcess::kill() {
    if (::TerminateProcess(state_->process.get(), 1)) return {};
    const DWORD error = ::GetLastError();
    // Terminating a process that has already ended fails with access denied.
    if (::WaitForSingleObject(state_->process.get(), 0) == WAIT_OBJECT_0) return {};
    return child_error("cannot terminate the child", error);
}

}  // namespace shell::os
