#pragma once
// Folders: private temporary ones, whether one can be written, and a lock between processes.
#include <cstdint>
#include <filesystem>
#include <string>

#include "shell/result.hpp"

namespace shell::os {

// Creates a new folder `<prefix>` plus six random characters under `root`, readable by this user
// only where the system has such modes. Fails with code "io".
Result<std::filesystem::path> make_private_directory(const std::filesystem::path& root,
                                                     const std::string& prefix);

// Whether this process may create files in `directory` (POSIX: write and search permission;
// Windows: a file can be created there and removed).
bool is_writable_directory(const std::filesystem::path& directory);

// An exclusive lock between processes on a folder, held while the object lives (a lock file
// `.lock` in the folder; the system releases it when the process dies).
class DirectoryLock {
public:
    static Result<DirectoryLock> acquire(const std::filesystem::path& directory);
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
