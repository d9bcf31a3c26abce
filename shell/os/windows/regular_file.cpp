#include <windows.h>

#include <algorithm>

#include "handle.hpp"
#include "shell/os/regular_file.hpp"

namespace shell::os {

namespace {

std::string text_of(const std::filesystem::path& path) {
    return windows::narrow(path.native());
}

Error too_large(const std::filesystem::path& path, std::uint64_t max_bytes) {
    return make_error("too_large", text_of(path) + " is larger than " + std::to_string(max_bytes) + " bytes");
}

}  // namespace

Result<std::string> read_regular_file(const std::filesystem::path& path, const RegularFileRead& options) {
    DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN;
    // The reparse point itself is opened, and refused below, instead of what it points to.
    if (!options.follow_links) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    const DWORD access = GENERIC_READ | (options.touch ? FILE_WRITE_ATTRIBUTES : 0);
    windows::UniqueHandle file(::CreateFileW(path.c_str(), access,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, flags, nullptr));
    if (!file) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return make_error("not_found", "no such file: " + text_of(path));
        // A folder cannot be opened as a file at all.
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return make_error("not_a_file", "not a regular file: " + text_of(path));
        return windows::system_error("unreadable", "cannot open " + text_of(path), error);
    }
    // Pipes, consoles and devices are no files on disk.
    if (::GetFileType(file.get()) != FILE_TYPE_DISK)
        return make_error("not_a_file", "not a regular file: " + text_of(path));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.get(), &info))
        return windows::system_error("unreadable", "cannot look at " + text_of(path), ::GetLastError());
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return make_error("not_a_file", "not a regular file: " + text_of(path));
    if (!options.follow_links && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return make_error("not_a_file", text_of(path) + " is a reparse point");
    const std::uint64_t size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    if (size > options.max_bytes) return too_large(path, options.max_bytes);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(size));
    constexpr DWORD kChunk = 1u << 16;
    for (;;) {
        const std::size_t at = bytes.size();
        bytes.resize(at + kChunk);
        DWORD read = 0;
        if (!::ReadFile(file.get(), bytes.data() + at, kChunk, &read, nullptr))
            return windows::system_error("unreadable", "cannot read " + text_of(path), ::GetLastError());
        bytes.resize(at + read);
        if (read == 0) break;
        if (bytes.size() > options.max_bytes) return too_large(path, options.max_bytes);
    }
    if (options.touch) {
        FILETIME now{};
        ::GetSystemTimeAsFileTime(&now);
        (void)::SetFileTime(file.get(), nullptr, nullptr, &now);
    }
    return bytes;
}

Result<void> write_new_private_file(const std::filesystem::path& path,
                                    std::span<const std::string_view> parts) {
    // CREATE_NEW fails on anything already there, reparse points included. Others may delete it
    // while it is written (a clearing of the folder), never read it.
    windows::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
            return make_error("exists", text_of(path) + " already exists");
        return windows::system_error("io", "cannot create " + text_of(path), error);
    }
    const auto fail = [&](DWORD error) {
        file.reset();
        ::DeleteFileW(path.c_str());
        return windows::system_error("io", "cannot write " + text_of(path), error);
    };
    for (auto part : parts) {
        while (!part.empty()) {
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(part.size(), 1u << 30));
            DWORD written = 0;
            if (!::WriteFile(file.get(), part.data(), chunk, &written, nullptr))
                return fail(::GetLastError());
            part.remove_prefix(written);
        }
    }
    return {};
}

}  // namespace shell::os
