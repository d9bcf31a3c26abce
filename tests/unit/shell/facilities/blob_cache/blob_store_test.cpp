/*
 * Runs the blob store against real temporary folders and checks what a caller can rely on: bytes
 * come back exactly, damaged or foreign entries count as absent, old entries make room for new
 * ones, and bad keys are refused. Entries go in through the store's put, or are written straight
 * into the folder to fake damage, and are read back through a small helper that tells a failed
 * read from an absent entry. The tests rely on an entry living in a file named after its key with
 * a .blob ending, and on modification times deciding which entry is oldest. The last test forks,
 * so that two store instances meet through the folder alone.
 */
#include "blob_cache/blob_store.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../../temp_dir.hpp"

namespace shell::facilities {
namespace {

namespace fs = std::filesystem;
using shell::testing::TempDir;

constexpr std::string_view kVersion = "kits 1.2.3; settings {}";

// The stream is a temporary, so the file is flushed and closed before the function returns and a
// following store call sees all the bytes.
void write(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A failed read and an absent entry both come back as nullopt, but the failure also marks the test
// as failed. A test that expects nullopt therefore cannot pass on an error.
std::optional<std::string> get(const BlobStore& store, std::string_view key,
                               std::string_view version = kVersion) {
    auto kept = store.get(key, version);
    EXPECT_TRUE(kept.has_value()) << kept.error().message;
    return kept ? *kept : std::nullopt;
}

TEST(BlobStore, KeepsBytesAndReplacesThemUnderTheSameKey) {
    TempDir dir;
    // The models folder does not exist yet, so the first read also shows that a missing folder
    // means an absent entry and not an error.
    BlobStore store({dir.path() / "models", 1 << 20});
    EXPECT_EQ(get(store, "abc"), std::nullopt);
    // The explicit length is needed because of the leading NUL. It counts 11 written characters
    // plus the literal's own terminating NUL.
    const std::string bytes("\0\x01\xff binary\n", 12);
    ASSERT_TRUE(store.put("abc", kVersion, bytes));
    EXPECT_EQ(get(store, "abc"), bytes);
    ASSERT_TRUE(store.put("abc", kVersion, "second"));
    EXPECT_EQ(get(store, "abc"), "second");
    // No temporary file is left behind by a finished write.
    std::size_t files = 0;
    for (const auto& item : fs::directory_iterator(dir.path() / "models"))
        if (item.path().filename() != ".lock") ++files;
    EXPECT_EQ(files, 1u);
}

// Every way an entry can go bad on disk reads as absent, and a new put makes it sound again.
TEST(BlobStore, UnsoundEntriesReadAsAbsentAndAreReplaced) {
    const std::string payload(4096, 'm');
    const std::string whole = encode_blob_entry(kVersion, payload);
    std::string flipped = whole;
    // Flips one bit and keeps the length, so comparing sizes is not enough to notice the change.
    flipped[flipped.size() - 100] ^= 0x20;
    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"cut short", whole.substr(0, whole.size() - 1)},
        {"one byte longer", whole + "x"},
        {"payload changed", flipped},
        {"another kit version", encode_blob_entry("kits 1.2.4; settings {}", payload)},
        {"not an entry", "TVBLOB0"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case, so the sound entry put by one case cannot hide the damage
        // in the next.
        TempDir dir;
        BlobStore store({dir.path(), 1 << 20});
        write(dir.path() / "key.blob", c.content);
        EXPECT_EQ(get(store, "key"), std::nullopt);
        ASSERT_TRUE(store.put("key", kVersion, payload));
        EXPECT_EQ(get(store, "key"), payload);
    }
    // The control for the cases above: had the test used the wrong file name or encoding, they
    // would all read as absent for that reason alone.
    TempDir dir;
    BlobStore store({dir.path(), 1 << 20});
    write(dir.path() / "key.blob", whole);
    EXPECT_EQ(get(store, "key"), payload) << "the test's own whole entry must read back";
}

TEST(BlobStore, TrimsLeastRecentlyUsedEntriesToItsBound) {
    TempDir dir;
    const std::string chunk(1000, 'x');
    // Room for two entries (each is the chunk plus a small header), not three.
    BlobStore store({dir.path(), 2500});
    // Sets the file's modification time back by whole minutes, so the order of use does not hang
    // on the clock's resolution.
    const auto age = [&](const char* key, int minutes) {
        fs::last_write_time(dir.path() / (std::string(key) + ".blob"),
                            fs::file_time_type::clock::now() - std::chrono::minutes(minutes));
    };
    ASSERT_TRUE(store.put("a", kVersion, chunk));
    age("a", 30);
    ASSERT_TRUE(store.put("b", kVersion, chunk));
    age("b", 20);
    // Reading "a" makes it the most recent one, so "b" goes first.
    ASSERT_TRUE(get(store, "a").has_value());
    // Three entries pass 2500 bytes, so one must go. By write times that would be "a" (30 minutes
    // against 20), but the read has just refreshed it.
    ASSERT_TRUE(store.put("c", kVersion, chunk));
    EXPECT_TRUE(get(store, "a").has_value());
    EXPECT_EQ(get(store, "b"), std::nullopt);
    EXPECT_TRUE(get(store, "c").has_value());
}

TEST(BlobStore, ClearRemovesEveryEntry) {
    TempDir dir;
    BlobStore store({dir.path() / "never-made", 1 << 20});
    EXPECT_TRUE(store.clear()) << "clearing a folder that does not exist yet is fine";
    ASSERT_TRUE(store.put("a", kVersion, "1"));
    ASSERT_TRUE(store.put("b", kVersion, "2"));
    ASSERT_TRUE(store.clear());
    EXPECT_EQ(get(store, "a"), std::nullopt);
    EXPECT_EQ(get(store, "b"), std::nullopt);
}

TEST(BlobStore, RefusesKeysThatCouldLeaveItsFolder) {
    TempDir dir;
    BlobStore store({dir.path(), 1 << 20});
    // These calls use the store directly: an absent entry would be a success holding nullopt,
    // whereas a refused key must be an error.
    for (const char* key : {"", "../escape", "a/b", "UPPER", ".lock", "a.blob"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(store.put(key, kVersion, "x"));
        EXPECT_FALSE(store.get(key, kVersion));
    }
    // The key is acceptable here; the version text of 1025 bytes is what gets refused.
    EXPECT_FALSE(store.put("ok", std::string(1025, 'v'), "x"));
}

// Two processes writing and reading the same keys at once: every read is either absent or one
// writer's whole payload, never a mix, and the folder stays within its bound.
TEST(BlobStore, TwoProcessesShareOneFolder) {
    TempDir dir;
    const std::uint64_t bound = 200'000;
    // Both writers use the same length for a round, so only the letter tells their payloads apart.
    // Twelve keys of at least 20,000 bytes come to 240,000, above the bound, so trimming happens
    // while both are at work.
    const auto payload_of = [](char writer, int round) { return std::string(20'000 + round * 7, writer); };
    const auto work = [&](char writer) {
        BlobStore store({dir.path(), bound});
        bool sound = true;
        for (int round = 0; round < 60; ++round) {
            const std::string key = "k" + std::to_string(round % 12);
            if (!store.put(key, kVersion, payload_of(writer, round))) sound = false;
            auto kept = store.get(key, kVersion);
            if (!kept) {
                sound = false;
            } else if (*kept) {
                // Absence is accepted, since the other process may have trimmed the entry. Any
                // byte unlike the first one means two payloads were mixed.
                const auto& bytes = **kept;
                if (bytes.empty() || bytes.find_first_not_of(bytes.front()) != std::string::npos)
                    sound = false;
            }
        }
        return sound;
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit skips destructors and exit handlers, so the child neither deletes the folder the
    // parent is still using nor runs the test framework's ending.
    if (child == 0) ::_exit(work('b') ? 0 : 1);
    const bool parent_sound = work('a');
    int status = 0;
    // The child must have ended before the folder is measured, or it could still be writing.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(parent_sound);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the other process saw a mixed or failed entry";
    std::uint64_t total = 0;
    for (const auto& item : fs::directory_iterator(dir.path()))
        if (item.path().extension() == ".blob") total += item.file_size();
    EXPECT_LE(total, bound);
}

}  // namespace
}  // namespace shell::facilities
