#include <windows.h>

// <shellapi.h> relies on the types of <windows.h>.
#include <shellapi.h>

#include "handle.hpp"
#include "shell/os/open.hpp"

namespace shell::os {

Result<void> open_with_system(const std::string& target) {
    const std::wstring wide = windows::widen(target);
    const auto result = reinterpret_cast<INT_PTR>(
        ::ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // Values above 32 mean success; the others are error codes of their own kind.
    if (result <= 32)
        return make_error("open_failed",
                          "the system could not open " + target + " (" + std::to_string(result) + ")");
    return {};
}

}  // namespace shell::os
