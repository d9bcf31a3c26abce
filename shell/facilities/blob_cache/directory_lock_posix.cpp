/*
 * Implements the folder lock with flock on a ".lock" file, waiting until the lock is free.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "directory_lock.hpp"

namespace shell::facilities {

Result<DirectoryLock> DirectoryLock::acquire(const std::filesystem::path& directory) {
    const auto file = directory / ".lock";
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return make_error("io", "cannot open " + file.string() + ": " + std::strerror(errno));
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        // Saved first because close may change errno.
        const int error = errno;
        ::close(fd);
        return make_error("io", "cannot lock " + file.string() + ": " + std::strerror(error));
    }
    return DirectoryLock(fd);
}

DirectoryLock::~DirectoryLock() {
    // Closing the descriptor releases the lock. A moved-from object holds -1 and closes nothing;
    // the lock file itself stays.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace shell::facilities
