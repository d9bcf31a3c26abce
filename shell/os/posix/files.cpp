/*
 * Creates private directories, checks write access and holds an exclusive lock on a directory
 * through its .lock file. The lock lasts as long as the DirectoryLock that took over the
 * descriptor.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "fd.hpp"
#include "shell/os/files.hpp"

namespace shell::os {

Result<std::filesystem::path> make_private_directory(const std::filesystem::path& root,
                                                     const std::string& prefix) {
    std::string pattern = (root / (prefix + "XXXXXX")).string();
    // mkdtemp creates it with mode 0700.
    if (::mkdtemp(pattern.data()) == nullptr)
        return posix::system_error("io", "cannot create a temporary directory in " + root.string(), errno);
    return std::filesystem::path(pattern);
}

bool is_writable_directory(const std::filesystem::path& directory) {
    // Creating an entry needs search permission as well as write permission on the directory.
    return ::access(directory.c_str(), W_OK | X_OK) == 0;
}

Result<DirectoryLock> DirectoryLock::acquire(const std::filesystem::path& directory) {
    const auto file = directory / ".lock";
    // O_CLOEXEC matters for the lock too: a descriptor inherited across exec would keep it held
    // after this process closes its own.
    posix::Fd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (fd.get() < 0) return posix::system_error("io", "cannot open " + file.string(), errno);
    // Waits until the current holder lets go; a signal that interrupts the wait starts it again.
    while (::flock(fd.get(), LOCK_EX) != 0)
        if (errno != EINTR) return posix::system_error("io", "cannot lock " + file.string(), errno);
    return DirectoryLock(fd.release());
}

DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept : handle_(other.handle_) {
    other.handle_ = -1;
}

DirectoryLock::~DirectoryLock() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

}  // namespace shell::os
