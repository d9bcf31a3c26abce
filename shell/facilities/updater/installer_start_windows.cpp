#include "installer_start.hpp"

// <windows.h> must come first: <shellapi.h> relies on its types.
#include <windows.h>

#include <shellapi.h>

#include <string>

namespace shell::facilities::updater {
namespace {

std::wstring widen(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

}  // namespace

void ShellOpenStarter::start(const InstallerLaunch& launch) {
    const auto program = widen(launch.program);
    const auto parameters = widen(windows_parameters(launch));
    // The result is not looked at: the application ends next either way, and a refused
    // elevation simply leaves the update for the next start.
    (void)ShellExecuteW(nullptr, L"open", program.c_str(), parameters.c_str(), nullptr, SW_SHOWNORMAL);
}

std::shared_ptr<InstallerStarter> make_system_installer_starter() {
    return std::make_shared<ShellOpenStarter>();
}

}  // namespace shell::facilities::updater
