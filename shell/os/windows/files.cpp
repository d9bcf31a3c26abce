/*
 * Creates uniquely named directories, tests write access by creating a file, and holds an
 * exclusive lock on a directory through its .lock file. Random suffixes name both the new
 * directories and the probe files, so that calls rarely collide. DirectoryLock takes the locked
 * handle over from UniqueHandle and keeps it as an integer in which 0 means no lock.
 */
#include <windows.h>

#include <random>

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

}  // namespace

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
    const auto file = directory / L".lock";
    // Sharing lets others open the file while it is locked, so they wait in LockFileEx and do not
    // fail here.
    windows::UniqueHandle handle(::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                               nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle)
        return windows::system_error("io", "cannot open " + windows::narrow(file.native()), ::GetLastError());
    // The zeroed offset starts the locked range at byte 0, and the range may reach past the end of
    // an empty file.
    OVERLAPPED whole{};
    if (!::LockFileEx(handle.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole))
        return windows::system_error("io", "cannot lock " + windows::narrow(file.native()), ::GetLastError());
    return DirectoryLock(reinterpret_cast<std::intptr_t>(handle.release()));
}

DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept : handle_(other.handle_) {
    other.handle_ = 0;
}

DirectoryLock::~DirectoryLock() {
    // Closing the handle releases the lock.
    if (handle_ != 0) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace shell::os
