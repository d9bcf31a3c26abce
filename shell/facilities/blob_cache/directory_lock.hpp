#pragma once
// An exclusive lock between processes on a folder, held while the object lives (a lock file in
// the folder; the operating system releases it if the process dies).
#include <filesystem>

#include "shell/result.hpp"

namespace shell::facilities {

class DirectoryLock {
public:
    static Result<DirectoryLock> acquire(const std::filesystem::path& directory);
    DirectoryLock(DirectoryLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    DirectoryLock& operator=(DirectoryLock&&) = delete;
    DirectoryLock(const DirectoryLock&) = delete;
    ~DirectoryLock();

private:
    explicit DirectoryLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace shell::facilities
