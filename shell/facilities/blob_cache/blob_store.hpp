#pragma once
// Bytes kept under a folder of their own, one file per key, for data that can always be made
// again (converted models, for example). Each file holds the version of whoever wrote it and a
// digest of its bytes, and is read back only when both match: a damaged, cut-short or
// other-version file counts as absent, and the next put replaces it. Files are written to a
// temporary name and renamed into place, and the folder's size is held under a bound by removing
// the least recently used files under a lock on the folder, so that several running copies of an
// application may share one folder.
//
// The folder and its files are this user's alone (0700 and 0600), only regular files are read (a
// FIFO under an entry's name never holds a reader), and a folder that is a symbolic link is
// refused rather than followed: trimming it would delete files wherever it points.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace shell::facilities {

struct BlobStoreOptions {
    std::filesystem::path directory;
    std::uint64_t max_bytes = std::uint64_t{2} << 30;
    // How long a put or a clear waits for another copy holding the folder's lock before it fails
    // with "busy". The lock is only ever held to put one entry in place and trim, or to clear.
    std::chrono::milliseconds lock_wait{10'000};
    // Called once a put's bytes are written, before the entry is put in place: lets a test race
    // other work against a put at the one point where it matters.
    std::function<void()> on_written;
};

class BlobStore {
public:
    explicit BlobStore(BlobStoreOptions options);

    // Keys are 1 to 128 characters of a-z, 0-9, '-' and '_'; versions at most 1024 bytes.
    static bool valid_key(std::string_view key);
    static bool valid_version(std::string_view version);

    // The bytes kept under `key` by `version`, or nothing. A read counts as a use. Fails with
    // "unsafe_folder" when the folder is a link.
    Result<std::optional<std::string>> get(std::string_view key, std::string_view version) const;
    // Keeps `bytes`, replacing whatever was kept under `key`, then trims the folder to its bound
    // (never removing the entry just kept). Fails, keeping nothing and removing nothing, with
    // "too_large" for an entry larger than the whole bound, "unsafe_folder", "busy" (the lock),
    // "cleared" (a clear came between writing the bytes and putting them in place) or "io".
    Result<void> put(std::string_view key, std::string_view version, std::string_view bytes) const;
    // Removes every kept entry and every put still being written (each such put then fails with
    // "cleared"), so that nothing begun before a clear is found after it. Fails with
    // "unsafe_folder" (nothing removed) or "busy".
    Result<void> clear() const;

    const std::filesystem::path& directory() const { return options_.directory; }

private:
    std::filesystem::path entry_path(std::string_view key) const;
    void trim(const std::filesystem::path& keep) const;  // the folder's lock held

    BlobStoreOptions options_;
};

// The file format, apart so that tests can build entries of their own: the marker "TVBLOB01",
// the version's length (4 bytes) and text, the payload's length (8 bytes), a BLAKE2b-256 digest
// of the payload (32 bytes), then the payload. Lengths are little-endian.
std::string encode_blob_entry(std::string_view version, std::string_view payload);
// The payload's offset in `entry` when the entry is whole and was written by `version`.
std::optional<std::size_t> check_blob_entry(std::string_view entry, std::string_view version);

}  // namespace shell::facilities
