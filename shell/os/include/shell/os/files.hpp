#pragma once
// Folders: private temporary ones, folders kept for this user only, whether one can be written,
// and a lock between processes.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "shell/result.hpp"

namespace shell::os {

// Creates a new folder `<prefix>` plus six random characters under `root`, readable by this user
// only where the system has such modes. Fails with code "io".
Result<std::filesystem::path> make_private_directory(const std::filesystem::path& root,
                                                     const std::string& prefix);

// Whether `directory` is a folder of its own: false when nothing is there; "unsafe_folder" when it
// is a symbolic link (on Windows, any reparse point: a junction, a mount point) or no folder at
// all. Whatever is written into or deleted from a link would happen wherever it points.
Result<bool> is_real_directory(const std::filesystem::path& directory);

// Creates `directory` (and its missing parents) for this user only, or takes an existing one when
// is_real_directory() accepts it and it belongs to this user, taking away every access of others
// (mode 0700 where the system has modes; on Windows the folder keeps the access it inherits from
// the user's profile). Errors: "unsafe_folder", "io".
Result<void> make_private_folder(const std::filesystem::path& directory);

// Whether this process may create files in `directory` (POSIX: write and search permission;
// Windows: a file can be created there and removed).
bool is_writable_directory(const std::filesystem::path& directory);

// An exclusive lock between processes on a folder, held while the object lives (a lock file
// `.lock` in the folder; the system releases it when the process dies).
class DirectoryLock {
public:
    // Waits for as long as it takes.
    static Result<DirectoryLock> acquire(const std::filesystem::path& directory);
    // Waits at most `wait`, then fails with "busy": a copy that hangs holding the lock must not
    // hang every other one with it.
    static Result<DirectoryLock> acquire(const std::filesystem::path& directory,
                                         std::chrono::milliseconds wait);
    DirectoryLock(DirectoryLock&& other) noexcept;
    DirectoryLock& operator=(DirectoryLock&&) = delete;
    DirectoryLock(const DirectoryLock&) = delete;
    ~DirectoryLock();

private:
    // A file descriptor or a HANDLE, whichever the system uses.
    explicit DirectoryLock(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_;
};

}  // namespace shell::os
