#include <windows.h>

// <shellapi.h> relies on the types of <windows.h>.
#include <shellapi.h>

#include "handle.hpp"
#include "shell/os/command_line.hpp"
#include "shell/os/detached.hpp"

namespace shell::os {

Result<long long> start_detached(const DetachedSpec& spec) {
    std::string parameters;
    if (spec.windows_args_quoted) {
        for (const auto& argument : spec.args) {
            if (!parameters.empty()) parameters += ' ';
            parameters += argument;
        }
    } else {
        parameters = windows_command_line(spec.args);
    }
    const std::wstring wide_parameters = windows::widen(parameters);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // The process handle, for its id; no error box: the caller reports failures.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = L"open";
    info.lpFile = spec.program.c_str();
    info.lpParameters = wide_parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExW(&info))
        return windows::system_error("spawn", "cannot start " + windows::narrow(spec.program.native()),
                                     ::GetLastError());
    // A program started through a running server (DDE) has no handle of its own.
    if (!info.hProcess) return 0LL;
    windows::UniqueHandle process(info.hProcess);
    return static_cast<long long>(::GetProcessId(process.get()));
}

}  // namespace shell::os
