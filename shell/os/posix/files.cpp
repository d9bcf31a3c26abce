/*
 * Creates and vets folders that belong to one user, and holds an inter-process lock on a folder
 * through flock on a file inside it. Failures come back as error results that separate a refused
 * folder from a failed system call. The lock lives exactly as long as one open descriptor: both
 * acquire() forms open the file, take the lock and hand the descriptor to the DirectoryLock, whose
 * destructor closes it.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "fd.hpp"
#include "shell/os/files.hpp"

namespace shell::os {

namespace {

Error unsafe_folder(const std::filesystem::path& directory, const std::string& why) {
    return make_error("unsafe_folder", directory.string() + " " + why);
}

// The lock file is opened, never followed: a link named ".lock" would have us create files
// wherever it points.
Result<posix::Fd> open_lock_file(const std::filesystem::path& directory) {
    const auto file = directory / ".lock";
    // A flock belongs to the open file, not the process. O_CLOEXEC keeps a started program from
    // inheriting the descriptor and holding the lock after this process has ended. An existing
    // file is simply reused.
    posix::Fd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.get() < 0) return posix::system_error("io", "cannot open " + file.string(), errno);
    return fd;
}

}  // namespace

Result<std::filesystem::path> make_private_directory(const std::filesystem::path& root,
                                                     const std::string& prefix) {
    // mkdtemp overwrites the six X in place, so the string must be writable and is the result:
    // root "/tmp" and prefix "app-" pass in "/tmp/app-XXXXXX".
    std::string pattern = (root / (prefix + "XXXXXX")).string();
    // mkdtemp creates it with mode 0700.
    if (::mkdtemp(pattern.data()) == nullptr)
        return posix::system_error("io", "cannot create a temporary directory in " + root.string(), errno);
    return std::filesystem::path(pattern);
}

Result<bool> is_real_directory(const std::filesystem::path& directory) {
    struct stat info {};
    // lstat describes a link itself; stat would report the folder it points to.
    if (::lstat(directory.c_str(), &info) != 0) {
        if (errno == ENOENT) return false;
        return posix::system_error("io", "cannot look at " + directory.string(), errno);
    }
    if (S_ISLNK(info.st_mode)) return unsafe_folder(directory, "is a symbolic link");
    if (!S_ISDIR(info.st_mode)) return unsafe_folder(directory, "is not a folder");
    return true;
}

Result<void> make_private_folder(const std::filesystem::path& directory) {
    std::error_code ec;
    // A bare relative name such as "data" has no parent to create, and `ec` then stays clear.
    if (directory.has_parent_path()) std::filesystem::create_directories(directory.parent_path(), ec);
    if (ec)
        return make_error("io", "cannot create " + directory.parent_path().string() + ": " + ec.message());
    if (::mkdir(directory.c_str(), 0700) == 0) return {};
    if (errno != EEXIST) return posix::system_error("io", "cannot create " + directory.string(), errno);
    // The folder is checked and tightened through one handle, so that what is checked is what
    // is changed.
    posix::Fd fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ELOOP) return unsafe_folder(directory, "is a symbolic link");
        if (errno == ENOTDIR) return unsafe_folder(directory, "is not a folder");
        return posix::system_error("io", "cannot open " + directory.string(), errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return posix::system_error("io", "cannot look at " + directory.string(), errno);
    // Checked before the mode is changed, since a privileged process could otherwise alter someone
    // else's folder.
    if (info.st_uid != ::geteuid()) return unsafe_folder(directory, "belongs to another user");
    // The mask drops the file type but keeps the setuid, setgid and sticky bits, so 0755 and 02700
    // are both reset to 0700.
    if ((info.st_mode & 07777) != 0700 && ::fchmod(fd.get(), 0700) != 0)
        return posix::system_error("io", "cannot make " + directory.string() + " private", errno);
    return {};
}

bool is_writable_directory(const std::filesystem::path& directory) {
    return ::access(directory.c_str(), W_OK | X_OK) == 0;
}

// Each call opens the file anew, so a second acquire() in the same process also waits for the
// first lock.
Result<DirectoryLock> DirectoryLock::acquire(const std::filesystem::path& directory) {
    auto fd = open_lock_file(directory);
    if (!fd) return fd.error();
    while (::flock(fd->get(), LOCK_EX) != 0)
        if (errno != EINTR) return posix::system_error("io", "cannot lock " + directory.string(), errno);
    return DirectoryLock(fd->release());
}

Result<DirectoryLock> DirectoryLock::acquire(const std::filesystem::path& directory,
                                             std::chrono::milliseconds wait) {
    auto fd = open_lock_file(directory);
    if (!fd) return fd.error();
    // flock has no timed form: try, and look again a little later until the time is up.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    auto pause = std::chrono::milliseconds(1);
    while (::flock(fd->get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK)
            return posix::system_error("io", "cannot lock " + directory.string(), errno);
        const auto now = std::chrono::steady_clock::now();
        // Tested only after a failed try, so a zero wait still makes one attempt.
        if (now >= deadline)
            return make_error("busy", directory.string() + " stayed locked by another user of it for " +
                                          std::to_string(wait.count()) + " ms");
        // Pauses double from 1 ms up to 50 ms and are cut at the deadline: a 10 ms wait tries at
        // roughly 0, 1, 3, 7 and 10 ms.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    return DirectoryLock(fd->release());
}

DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept : handle_(other.handle_) {
    // Leaves the source nothing to close; otherwise its destructor would drop the lock just moved.
    other.handle_ = -1;
}

DirectoryLock::~DirectoryLock() {
    // Closing releases the lock. The file stays, because deleting it would let a newcomer lock a
    // fresh one while another process still holds the old.
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

}  // namespace shell::os
