/*
 * Keeps each payload as one file: a header with marker, version, length and digest, then the
 * bytes. A put hashes and writes to a temporary file without the folder's lock, then takes the
 * lock to rename it into place and trim. A get takes no lock: it reads one file, checks it against
 * the version asked for and cuts the header off. A clear takes the same lock as a put. The store
 * changes no member after construction, so the state that calls share is the folder itself.
 */
#include "blob_store.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <random>
#include <stdexcept>
#include <vector>

#include "shell/os/files.hpp"
#include "shell/os/regular_file.hpp"
#include "shell/os/self.hpp"

namespace shell::facilities {

namespace fs = std::filesystem;

namespace {

// Changing the marker makes files written before count as absent. With an empty version the header
// takes 8 + 4 + 0 + 8 + 32 = 52 bytes.
constexpr std::string_view kMarker = "TVBLOB01";
constexpr std::size_t kDigestBytes = crypto_generichash_BYTES;  // 32
constexpr std::string_view kEntrySuffix = ".blob";
// A valid key has no dot, so an entry's name cannot start with this prefix.
constexpr std::string_view kTempPrefix = ".tmp-";
// A temporary file this old was left by a copy that died while writing it.
constexpr auto kStaleTemp = std::chrono::hours(1);

using Digest = std::array<unsigned char, kDigestBytes>;

Digest digest_of(std::string_view bytes) {
    Digest digest{};
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size(), nullptr, 0);
    return digest;
}

// Lowest byte first: 300 (0x012C) in 4 bytes becomes 2C 01 00 00. Bits above the given width are
// dropped.
void put_le(std::string& out, std::uint64_t value, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The caller must have checked that `at + bytes` lies within `in`. The cast to unsigned char keeps
// a byte of 0x80 or more from being sign-extended.
std::uint64_t get_le(std::string_view in, std::size_t at, std::size_t bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        value |= std::uint64_t{static_cast<unsigned char>(in[at + i])} << (8 * i);
    return value;
}

std::string header_for(std::string_view version, std::string_view payload) {
    std::string header(kMarker);
    put_le(header, version.size(), 4);
    header.append(version);
    put_le(header, payload.size(), 8);
    const auto digest = digest_of(payload);
    header.append(reinterpret_cast<const char*>(digest.data()), digest.size());
    return header;
}

// A name no other writer, in this process or another, picks at the same time.
fs::path temp_path(const fs::path& directory) {
    // A later process can get the same process id and starts this counter at 0 again; then only
    // the random part tells its names from leftovers.
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    return directory / (std::string(kTempPrefix) + std::to_string(os::process_id()) + "-" +
                        std::to_string(counter++) + "-" + std::to_string(random()));
}

bool has_prefix(const std::string& text, std::string_view prefix) {
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

std::string encode_blob_entry(std::string_view version, std::string_view payload) {
    std::string entry = header_for(version, payload);
    entry.append(payload);
    return entry;
}

// For version "v1" and a 5-byte payload, `at` moves from 8 to 12, 14, 22 and 54; the 59-byte entry
// leaves 59 - 54 = 5 bytes, so 54 is returned.
std::optional<std::size_t> check_blob_entry(std::string_view entry, std::string_view version) {
    std::size_t at = kMarker.size();
    if (entry.size() < at + 4 || entry.substr(0, at) != kMarker) return std::nullopt;
    const auto version_size = get_le(entry, at, 4);
    at += 4;
    // The stored length must equal the expected one before it enters the sum, so a damaged length
    // cannot lead the reads below past the end.
    if (version_size != version.size() || entry.size() < at + version_size + 8 + kDigestBytes)
        return std::nullopt;
    if (entry.substr(at, version_size) != version) return std::nullopt;
    at += version_size;
    const auto payload_size = get_le(entry, at, 8);
    at += 8;
    const auto digest_at = at;
    at += kDigestBytes;
    // The size check above keeps this subtraction from wrapping. Adding the stored length to `at`
    // instead could overflow on a damaged file. Extra bytes at the end are refused too.
    if (entry.size() - at != payload_size) return std::nullopt;
    // Hashing reads the whole payload, so it comes after the cheap checks.
    const auto digest = digest_of(entry.substr(at));
    if (entry.substr(digest_at, kDigestBytes) !=
        std::string_view(reinterpret_cast<const char*>(digest.data()), kDigestBytes))
        return std::nullopt;
    return at;
}

BlobStore::BlobStore(BlobStoreOptions options) : options_(std::move(options)) {
    // Safe to call more than once and from any thread; picks the fastest digest code.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
}

// The key becomes a file name, so separators and dots are refused, and without capitals no two
// keys differ by case alone.
bool BlobStore::valid_key(std::string_view key) {
    return !key.empty() && key.size() <= 128 && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

// An empty version is allowed. The limit keeps a header to at most 52 + 1024 = 1076 bytes.
bool BlobStore::valid_version(std::string_view version) {
    return version.size() <= 1024;
}

fs::path BlobStore::entry_path(std::string_view key) const {
    return options_.directory / (std::string(key) + std::string(kEntrySuffix));
}

Result<std::optional<std::string>> BlobStore::get(std::string_view key, std::string_view version) const {
    if (!valid_key(key) || !valid_version(version))
        return make_error("bad_arguments", "invalid key or version");
    auto folder = os::is_real_directory(options_.directory);
    if (!folder) return folder.error();
    if (!*folder) return std::optional<std::string>{};
    // Whatever cannot be read as a regular file of at most the bound (a link, a FIFO, a file that
    // no put could have written) counts as absent, and the next put replaces it.
    auto entry = os::read_regular_file(entry_path(key), {options_.max_bytes, /*follow_links=*/false,
                                                         /*touch=*/true});
    if (!entry) return std::optional<std::string>{};
    const auto payload_at = check_blob_entry(*entry, version);
    if (!payload_at) return std::optional<std::string>{};
    // Moves the payload to the front of the same buffer, so a large entry is not held twice.
    entry->erase(0, *payload_at);
    // A kept payload of zero bytes comes back as an empty string, distinct from the empty optional
    // that means absent.
    return std::optional<std::string>(std::move(*entry));
}

Result<void> BlobStore::put(std::string_view key, std::string_view version, std::string_view bytes) const {
    if (!valid_key(key) || !valid_version(version))
        return make_error("bad_arguments", "invalid key or version");
    // The digest is computed here, before the lock, so hashing a large payload holds up no other
    // copy.
    const auto header = header_for(version, bytes);
    // Trimming could never bring such an entry under the bound; making room for it would only
    // empty the folder.
    if (header.size() + bytes.size() > options_.max_bytes)
        return make_error("too_large", "an entry of " + std::to_string(header.size() + bytes.size()) +
                                           " bytes is larger than the cache's bound of " +
                                           std::to_string(options_.max_bytes) + " bytes");
    if (auto made = os::make_private_folder(options_.directory); !made) return made.error();
    // The temporary file lies in the entry's own folder because a rename cannot cross file
    // systems.
    const auto temp = temp_path(options_.directory);
    const std::string_view parts[] = {header, bytes};
    if (auto written = os::write_new_private_file(temp, parts); !written) return written.error();
    if (options_.on_written) options_.on_written();
    // Takes the errors of cleaning up, so the caller gets the failure that led to it. A temporary
    // file left behind falls to a later trim.
    std::error_code ignored;
    auto lock = os::DirectoryLock::acquire(options_.directory, options_.lock_wait);
    if (!lock) {
        fs::remove(temp, ignored);
        return lock.error();
    }
    // A reader sees the old file or the new one whole, never a half-written one. Under the lock,
    // so that a clear either comes first, and took the temporary file with it, or after, and
    // takes the entry.
    std::error_code ec;
    fs::rename(temp, entry_path(key), ec);
    if (ec == std::errc::no_such_file_or_directory)
        return make_error("cleared", "the cache was cleared while " + std::string(key) + " was written");
    if (ec) {
        fs::remove(temp, ignored);
        return make_error("io", "cannot keep " + std::string(key) + ": " + ec.message());
    }
    // The lock is still held here, until the return. What trim cannot remove does not fail the
    // put, whose entry is already in place.
    trim(entry_path(key));
    return {};
}

// Adds up the entries' sizes, then removes the least recently used until the total fits. With a
// bound of 100, `keep` of 40 and others of 50 (oldest) and 30, the total of 120 drops to 70 and
// the 30 stays. `keep` counts toward the total but is never a candidate.
void BlobStore::trim(const fs::path& keep) const {
    struct Entry {
        fs::path path;
        std::uint64_t size;
        fs::file_time_type used;
    };
    std::vector<Entry> entries;
    std::uint64_t total = 0;
    const auto now = fs::file_time_type::clock::now();
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(options_.directory, ec)) {
        // An error on one file, such as one that vanished since it was listed, skips that file
        // alone.
        std::error_code item_ec;
        // Links are never followed: their targets are none of the cache's business.
        if (!fs::is_regular_file(item.symlink_status(item_ec))) continue;
        const auto name = item.path().filename().string();
        const auto used = item.last_write_time(item_ec);
        if (item_ec) continue;
        if (has_prefix(name, kTempPrefix)) {
            // A younger file may belong to a put still writing, which holds no lock yet. Temporary
            // files do not count toward the total.
            if (now - used > kStaleTemp) fs::remove(item.path(), item_ec);
            continue;
        }
        if (item.path().extension() != kEntrySuffix) continue;
        const auto size = item.file_size(item_ec);
        if (item_ec) continue;
        total += size;
        if (item.path() != keep) entries.push_back({item.path(), size, used});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; });
    for (const auto& entry : entries) {
        if (total <= options_.max_bytes) break;
        std::error_code remove_ec;
        // The total drops only when a file was really removed; otherwise the next oldest is tried.
        if (fs::remove(entry.path, remove_ec)) total -= entry.size;
    }
}

Result<void> BlobStore::clear() const {
    auto folder = os::is_real_directory(options_.directory);
    if (!folder) return folder.error();
    if (!*folder) return {};
    auto lock = os::DirectoryLock::acquire(options_.directory, options_.lock_wait);
    if (!lock) return lock.error();
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(options_.directory, ec)) {
        const auto name = item.path().filename().string();
        // Other files in the folder are left alone. Links need no check of their own here, since
        // removing one leaves its target untouched.
        if (item.path().extension() != kEntrySuffix && !has_prefix(name, kTempPrefix)) continue;
        std::error_code remove_ec;
        fs::remove(item.path(), remove_ec);
        // A file that is already gone is no error. Any other failure stops the clear, and what was
        // removed before it stays removed.
        if (remove_ec)
            return make_error("io", "cannot remove " + item.path().string() + ": " + remove_ec.message());
    }
    // If the folder could not be opened, the loop ran zero times, and without this check that
    // would pass for a finished clear.
    if (ec) return make_error("io", "cannot list " + options_.directory.string() + ": " + ec.message());
    return {};
}

}  // namespace shell::facilities
