/*
 * Reports the executable's path, the arguments and the id of the running process through the
 * Windows API.
 */
#include <windows.h>

// <shellapi.h> relies on the types of <windows.h>.
#include <shellapi.h>

#include "handle.hpp"
#include "shell/os/self.hpp"

namespace shell::os {

Result<std::filesystem::path> executable_path() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return windows::system_error("self", "cannot locate the executable", ::GetLastError());
        // A full buffer means the path was cut short.
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        // Grows from 260 to 520, 1040 and so on until the path fits with its terminator.
        buffer.resize(buffer.size() * 2);
    }
}

std::vector<std::string> own_arguments() {
    int count = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!argv) return {};
    std::vector<std::string> arguments;
    // The strings lie in the same block as argv, so they are copied before LocalFree.
    for (int i = 0; i < count; ++i) arguments.push_back(windows::narrow(argv[i]));
    ::LocalFree(argv);
    return arguments;
}

long long process_id() {
    return ::GetCurrentProcessId();
}

}  // namespace shell::os
