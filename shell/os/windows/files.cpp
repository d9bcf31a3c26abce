#include <windows.h>

#include <random>
#include <thread>

#include "handle.hpp"
#include "shell/os/files.hpp"

namespace shell::os {
namespace {

std::wstring random_suffix(std::size_t length) {
    static constexpr wchar_t kAlphabet[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device source;
    // The array holds 62 characters and a terminator, so its size is 63 and the last index to pick
    // is 61; both bounds are inclusive.
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kAlphabet) - 2);
    std::wstring suffix;
    for (std::size_t i = 0; i < length; ++i) suffix += kAlphabet[pick(source)];
    return suffix;
}

Error unsafe_folder(const std::filesystem::path& directory, const std::string& why) {
    return make_error("unsafe_folder", windows::narrow(directory.native()) + " " + why);
}

// The lock file is opened, never followed: a reparse point named ".lock" would have us create
// files wherever it points.
Result<windows::UniqueHandle> open_lock_file(const std::filesystem::path& directory) {
    const auto file = directory / L".lock";
    windows::UniqueHandle handle(::CreateFileW(
        file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle)
        return windows::system_error("io", "cannot open " + windows::narrow(file.native()), ::GetLastError());
    return handle;
}

}  // namespace

Result<bool> is_real_directory(const std::filesystem::path& directory) {
    const DWORD attributes = ::GetFileAttributesW(directory.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
        return windows::system_error("io", "cannot look at " + windows::narrow(directory.native()), error);
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return unsafe_folder(directory, "is a reparse point");
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return unsafe_folder(directory, "is not a folder");
    return true;
}

// Folders under the user's profile are private to the user already; the new one inherits that.
Result<void> make_private_folder(const std::filesystem::path& directory) {
    std::error_code ec;
    if (directory.has_parent_path()) std::filesystem::create_directories(directory.parent_path(), ec);
    if (ec)
        return make_error(
            "io", "cannot create " + windows::narrow(directory.parent_path().native()) + ": " + ec.message());
    if (::CreateDirectoryW(directory.c_str(), nullptr)) return {};
    const DWORD error = ::GetLastError();
    if (error != ERROR_ALREADY_EXISTS)
        return windows::system_error("io", "cannot create " + windows::narrow(directory.native()), error);
    auto real = is_real_directory(directory);
    if (!real) return real.error();
    if (!*real) return unsafe_folder(directory, "went away while it was made");
    return {};
}

// The user's temporary folder is already private to the user, so the new folder keeps the
// permissions it inherits from there.
Result<std::filesystem::path> make_private_directory(const std::filesystem::path& root,
                                                     const std::string& prefix) {
    const std::wstring base = (root / windows::widen(prefix)).native();
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring candidate = base + random_suffix(6);
        if (::CreateDirectoryW(candidate.c_str(), nullptr)) return std::filesystem::path(candidate);
        error = ::GetLastError();
        // Only a name already taken leads to another try. After 100 taken names, that error is the
        // one returned.
        if (error != ERROR_ALREADY_EXISTS) break;
    }
    return windows::system_error(
        "io", "cannot create a temporary directory in " + windows::narrow(root.native()), error);
}

// Access rights on Windows come from ACLs the process token is checked against; trying is the
// only answer that holds.
bool is_writable_directory(const std::filesystem::path& directory) {
    const std::wstring probe = (directory / (L".write-check-" + random_suffix(8))).native();
    // CREATE_NEW never opens a file that is already there, and closing the handle on return
    // deletes the probe.
    windows::UniqueHandle file(::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                             FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return static_cast<bool>(file);
}

Result<DirectoryLock> DirectoryLock::acquire(const std::filesystem::path& directory) {
    auto handle = open_lock_file(directory);
    if (!handle) return handle.error();
    OVERLAPPED whole{};
    if (!::LockFileEx(handle->get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole))
        return windows::system_error("io", "cannot lock " + windows::narrow(directory.native()),
                                     ::GetLastError());
    return DirectoryLock(reinterpret_cast<std::intptr_t>(handle->release()));
}

Result<DirectoryLock> DirectoryLock::acquire(const std::filesystem::path& directory,
                                             std::chrono::milliseconds wait) {
    auto handle = open_lock_file(directory);
    if (!handle) return handle.error();
    const auto deadline = std::chrono::steady_clock::now() + wait;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        OVERLAPPED whole{};
        if (::LockFileEx(handle->get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                         MAXDWORD, &whole))
            break;
        const DWORD error = ::GetLastError();
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING)
            return windows::system_error("io", "cannot lock " + windows::narrow(directory.native()), error);
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return make_error("busy", windows::narrow(directory.native()) +
                                          " stayed locked by another user of it for " +
                                          std::to_string(wait.count()) + " ms");
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    return DirectoryLock(reinterpret_cast<std::intptr_t>(handle->release()));
}

DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept : handle_(other.handle_) {
    other.handle_ = 0;
}

DirectoryLock::~DirectoryLock() {
    // Closing the handle releases the lock.
    if (handle_ != 0) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace shell::os
