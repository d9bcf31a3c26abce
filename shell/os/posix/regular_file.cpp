#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fd.hpp"
#include "shell/os/regular_file.hpp"

namespace shell::os {

namespace {

Error too_large(const std::filesystem::path& path, std::uint64_t max_bytes) {
    return make_error("too_large", path.string() + " is larger than " + std::to_string(max_bytes) + " bytes");
}

}  // namespace

Result<std::string> read_regular_file(const std::filesystem::path& path, const RegularFileRead& options) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer; it opens at once
    // and is refused below. O_NOCTTY: a terminal never becomes ours by being read.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (!options.follow_links) flags |= O_NOFOLLOW;
    posix::Fd fd(::open(path.c_str(), flags));
    if (fd.get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return make_error("not_found", "no such file: " + path.string());
        if (errno == ELOOP && !options.follow_links)
            return make_error("not_a_file", path.string() + " is a symbolic link");
        return posix::system_error("unreadable", "cannot open " + path.string(), errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return posix::system_error("unreadable", "cannot look at " + path.string(), errno);
    if (!S_ISREG(info.st_mode)) return make_error("not_a_file", "not a regular file: " + path.string());
    if (static_cast<std::uint64_t>(info.st_size) > options.max_bytes)
        return too_large(path, options.max_bytes);
    // Read to the end rather than trust the size: the file may grow while it is read.
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    constexpr std::size_t kChunk = std::size_t{1} << 16;
    for (;;) {
        const std::size_t at = bytes.size();
        bytes.resize(at + kChunk);
        const ssize_t n = ::read(fd.get(), bytes.data() + at, kChunk);
        if (n < 0) {
            if (errno == EINTR) {
                bytes.resize(at);
                continue;
            }
            return posix::system_error("unreadable", "cannot read " + path.string(), errno);
        }
        bytes.resize(at + static_cast<std::size_t>(n));
        if (n == 0) break;
        if (bytes.size() > options.max_bytes) return too_large(path, options.max_bytes);
    }
    // A use that could not be recorded costs only the file's place in the eviction order.
    if (options.touch) (void)::futimens(fd.get(), nullptr);
    return bytes;
}

Result<void> write_new_private_file(const std::filesystem::path& path,
                                    std::span<const std::string_view> parts) {
    posix::Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
        if (errno == EEXIST) return make_error("exists", path.string() + " already exists");
        return posix::system_error("io", "cannot create " + path.string(), errno);
    }
    const auto fail = [&](int error) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return posix::system_error("io", "cannot write " + path.string(), error);
    };
    for (auto part : parts) {
        while (!part.empty()) {
            const ssize_t n = ::write(fd.get(), part.data(), part.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                return fail(errno);
            }
            part.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    if (::close(fd.release()) != 0) return fail(errno);
    return {};
}

}  // namespace shell::os
