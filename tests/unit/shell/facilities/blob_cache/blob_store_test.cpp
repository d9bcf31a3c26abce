/*
 * Runs an on-disk blob store against real temporary folders and checks what it keeps, what it
 * reads as absent, what it refuses, and how it behaves with a held lock, a clear in the middle of
 * a put and a second process. Tests put bytes under a key and a version and read them back,
 * keeping three outcomes apart: an error, an absent entry and the bytes. Many tests go around the
 * store to plant, age or list files, and so depend on its layout: the entry for "key" is the file
 * key.blob, and .lock sits beside the entries.
 */
#include "blob_cache/blob_store.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "shell/os/files.hpp"

#include "../../temp_dir.hpp"

namespace shell::facilities {
namespace {

namespace fs = std::filesystem;
using shell::testing::TempDir;

// An entry is returned only to a reader that names the version it was written with; the test of
// unsound entries changes one digit of this text and expects nothing back.
constexpr std::string_view kVersion = "kits 1.2.3; settings {}";

// The stream is a temporary, so the file is flushed and closed when the statement ends and the
// store opens it complete.
void write(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The ten-second default leaves room for a lock that is briefly taken; the test that holds the
// lock for good shortens it to keep its run short.
BlobStoreOptions bounded(const fs::path& directory, std::uint64_t max_bytes,
                         std::chrono::milliseconds lock_wait = std::chrono::seconds(10)) {
    BlobStoreOptions options;
    options.directory = directory;
    options.max_bytes = max_bytes;
    options.lock_wait = lock_wait;
    return options;
}

// Records an error as a test failure and then returns nullopt like an absent entry, so the test
// can go on. Tests that expect an error call store.get() directly. The message is read only when
// the check fails, so error() is not touched on a good result.
std::optional<std::string> get(const BlobStore& store, std::string_view key,
                               std::string_view version = kVersion) {
    auto kept = store.get(key, version);
    EXPECT_TRUE(kept.has_value()) << kept.error().message;
    return kept ? *kept : std::nullopt;
}

TEST(BlobStore, KeepsBytesAndReplacesThemUnderTheSameKey) {
    TempDir dir;
    BlobStore store(bounded(dir.path() / "models", 1 << 20));
    EXPECT_EQ(get(store, "abc"), std::nullopt);
    // The explicit length keeps the leading NUL from ending the string. The literal has 11
    // characters, and the twelfth byte is its terminator, so the payload both starts and ends with
    // a zero byte.
    const std::string bytes("\0\x01\xff binary\n", 12);
    ASSERT_TRUE(store.put("abc", kVersion, bytes));
    EXPECT_EQ(get(store, "abc"), bytes);
    ASSERT_TRUE(store.put("abc", kVersion, "second"));
    EXPECT_EQ(get(store, "abc"), "second");
    // No temporary file is left behind by a finished write.
    std::size_t files = 0;
    // The lock file stays in the folder between operations and is not an entry, so it is left out
    // of the count.
    for (const auto& item : fs::directory_iterator(dir.path() / "models"))
        if (item.path().filename() != ".lock") ++files;
    EXPECT_EQ(files, 1u);
}

// Every way an entry can go bad on disk reads as absent, and a new put makes it sound again.
TEST(BlobStore, UnsoundEntriesReadAsAbsentAndAreReplaced) {
    const std::string payload(4096, 'm');
    const std::string whole = encode_blob_entry(kVersion, payload);
    std::string flipped = whole;
    // One bit changes and the length stays the same, so a check of the size alone would not
    // notice.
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
        TempDir dir;
        BlobStore store(bounded(dir.path(), 1 << 20));
        write(dir.path() / "key.blob", c.content);
        EXPECT_EQ(get(store, "key"), std::nullopt);
        ASSERT_TRUE(store.put("key", kVersion, payload));
        EXPECT_EQ(get(store, "key"), payload);
    }
    TempDir dir;
    BlobStore store(bounded(dir.path(), 1 << 20));
    // The control for the cases above: if a sound entry written by hand were rejected too, those
    // cases would pass without proving anything.
    write(dir.path() / "key.blob", whole);
    EXPECT_EQ(get(store, "key"), payload) << "the test's own whole entry must read back";
}

TEST(BlobStore, TrimsLeastRecentlyUsedEntriesToItsBound) {
    TempDir dir;
    const std::string chunk(1000, 'x');
    // Room for two entries (each is the chunk plus a small header), not three.
    BlobStore store(bounded(dir.path(), 2500));
    // Sets the file's modification time back, which gives the entries a clear order of use without
    // sleeping between the writes.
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
    // A third entry brings the folder to over 3000 bytes against a bound of 2500, so one has to
    // go. By the times set above that would be "a", 30 minutes old against 20 for "b"; only the
    // read in between saves it.
    ASSERT_TRUE(store.put("c", kVersion, chunk));
    EXPECT_TRUE(get(store, "a").has_value());
    EXPECT_EQ(get(store, "b"), std::nullopt);
    EXPECT_TRUE(get(store, "c").has_value());
}

TEST(BlobStore, ClearRemovesEveryEntry) {
    TempDir dir;
    BlobStore store(bounded(dir.path() / "never-made", 1 << 20));
    EXPECT_TRUE(store.clear()) << "clearing a folder that does not exist yet is fine";
    ASSERT_TRUE(store.put("a", kVersion, "1"));
    ASSERT_TRUE(store.put("b", kVersion, "2"));
    ASSERT_TRUE(store.clear());
    EXPECT_EQ(get(store, "a"), std::nullopt);
    EXPECT_EQ(get(store, "b"), std::nullopt);
}

TEST(BlobStore, RefusesKeysThatCouldLeaveItsFolder) {
    TempDir dir;
    BlobStore store(bounded(dir.path(), 1 << 20));
    // Upper case and dots are refused as well as separators, so a key cannot name the lock file or
    // carry the entry suffix itself.
    for (const char* key : {"", "../escape", "a/b", "UPPER", ".lock", "a.blob"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(store.put(key, kVersion, "x"));
        // This tests the outer result: a bad key is an error, whereas an absent entry would be a
        // successful result holding nullopt.
        EXPECT_FALSE(store.get(key, kVersion));
    }
    // The key is well formed here, so it is the version text of 1025 bytes that is refused.
    EXPECT_FALSE(store.put("ok", std::string(1025, 'v'), "x"));
}

// symlink_status looks at the path itself, so a link would not pass with the mode of its target.
fs::perms mode_of(const fs::path& path) {
    return fs::symlink_status(path).permissions() & fs::perms::mask;
}

// Directory order is unspecified, so the names are sorted to be comparable with a fixed list.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder))
        if (item.path().filename() != ".lock") names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(BlobStore, TheFolderAndItsEntriesAreTheUsersAlone) {
    TempDir dir;
    // Neither level exists yet, so the put has to create the parent as well as the folder.
    const auto made = dir.path() / "cache" / "models";
    BlobStore fresh(bounded(made, 1 << 20));
    ASSERT_TRUE(fresh.put("a", kVersion, "bytes"));
    EXPECT_EQ(mode_of(made), fs::perms::owner_all);
    EXPECT_EQ(mode_of(made / "a.blob"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(mode_of(made / ".lock"), fs::perms::owner_read | fs::perms::owner_write);

    // A folder an earlier version made readable by everyone is taken back.
    const auto open = dir.path() / "open";
    fs::create_directory(open);
    fs::permissions(open, fs::perms::all);
    ASSERT_TRUE(BlobStore(bounded(open, 1 << 20)).put("b", kVersion, "bytes"));
    EXPECT_EQ(mode_of(open), fs::perms::owner_all);
}

// A FIFO never holds a reader, a link is never followed to what it names: both read as absent,
// and the next put replaces them with a sound entry.
TEST(BlobStore, OnlyRegularFilesAreReadAsEntries) {
    const std::string payload = "converted model";
    const struct {
        const char* what;
        std::function<void(const fs::path& folder, const fs::path& outside)> make;
    } cases[] = {
        {"a FIFO", [](const fs::path& folder,
                      const fs::path&) { ASSERT_EQ(::mkfifo((folder / "key.blob").c_str(), 0600), 0); }},
        {"a link to a sound entry elsewhere",
         [&](const fs::path& folder, const fs::path& outside) {
             // The linked entry is sound and has the right version, so a store that followed the
             // link would return its text instead of nothing.
             write(outside / "elsewhere.blob", encode_blob_entry(kVersion, "not from this folder"));
             fs::create_symlink(outside / "elsewhere.blob", folder / "key.blob");
         }},
        {"a folder",
         [](const fs::path& folder, const fs::path&) { fs::create_directory(folder / "key.blob"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir, outside;
        c.make(dir.path(), outside.path());
        BlobStore store(bounded(dir.path(), 1 << 20));
        // The read gets a thread of its own because opening a FIFO for reading blocks until a
        // writer comes; here that shows up as a timeout. The future of std::async waits for its
        // thread when destroyed, so a stuck reader must be released before the test returns.
        auto reading = std::async(std::launch::async, [&] { return store.get("key", kVersion); });
        if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Let the stuck reader go before failing, or the test would hang instead.
            ::close(::open((dir.path() / "key.blob").c_str(), O_WRONLY | O_NONBLOCK));
            FAIL() << "the read waited for a writer";
        }
        auto kept = reading.get();
        ASSERT_TRUE(kept) << kept.error().message;
        EXPECT_EQ(*kept, std::nullopt);
        // A folder in the entry's place is only expected to read as absent; replacing it is
        // checked for the FIFO and the link.
        if (fs::is_directory(fs::symlink_status(dir.path() / "key.blob"))) continue;
        ASSERT_TRUE(store.put("key", kVersion, payload));
        EXPECT_EQ(get(store, "key"), payload);
        // Checked without following links, which shows that the put replaced the link itself and
        // did not write through it.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.path() / "key.blob")));
    }
}

TEST(BlobStore, AnEntryLargerThanTheBoundIsRefusedAndNothingIsEvicted) {
    TempDir dir;
    BlobStore store(bounded(dir.path(), 4000));
    ASSERT_TRUE(store.put("a", kVersion, std::string(1000, 'a')));
    ASSERT_TRUE(store.put("b", kVersion, std::string(1000, 'b')));
    // The payload alone equals the bound of 4000, so the entry's header takes it over. The refusal
    // has to come before trimming, or "a" and "b" would be lost for an entry that can never fit.
    auto refused = store.put("huge", kVersion, std::string(4000, 'h'));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, "too_large");
    EXPECT_EQ(get(store, "a"), std::string(1000, 'a'));
    EXPECT_EQ(get(store, "b"), std::string(1000, 'b'));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"a.blob", "b.blob"}));
}

// A cache folder that is a symbolic link is refused by every operation, and nothing where it
// points is read, written or removed, however much trimming it would seem to need.
TEST(BlobStore, AFolderThatIsALinkIsRefusedAndItsTargetLeftAlone) {
    TempDir dir, target;
    write(target.path() / "old.blob", std::string(5000, 'o'));
    write(target.path() / "key.blob", encode_blob_entry(kVersion, "planted"));
    write(target.path() / "notes.txt", "the user's own");
    fs::create_symlink(target.path(), dir.path() / "models");
    // With a bound of 100 and a file of 5000 bytes behind the link, a store that followed it would
    // start by removing old.blob.
    BlobStore store(bounded(dir.path() / "models", 100));
    const auto before = names_in(target.path());

    const auto refused = [](const Result<void>& result) {
        return !result && result.error().code == "unsafe_folder";
    };
    EXPECT_TRUE(refused(store.put("new", kVersion, "x")));
    EXPECT_TRUE(refused(store.clear()));
    auto kept = store.get("key", kVersion);
    ASSERT_FALSE(kept) << "a planted entry was read through the link";
    EXPECT_EQ(kept.error().code, "unsafe_folder");
    EXPECT_EQ(names_in(target.path()), before);
}

// "Empty the cache" while a put is under way: whichever comes first, no entry the put began before
// the clear is found after it, and the put says it kept nothing.
TEST(BlobStore, AClearDuringAPutLeavesNoEntry) {
    TempDir dir;
    auto options = bounded(dir.path(), 1 << 20);
    std::optional<Result<void>> cleared;
    // The hook needs the store that is built from the options holding it, so it goes through a
    // pointer that is set before the first put.
    const BlobStore* self = nullptr;
    // The clear runs from inside the put, at a fixed point, so the overlap happens on each run
    // without relying on thread timing.
    options.on_written = [&] { cleared.emplace(self->clear()); };
    BlobStore store(std::move(options));
    self = &store;
    auto put = store.put("model", kVersion, "converted before the clear");
    // If the hook had not run, an empty folder would say nothing about a clear during a put.
    ASSERT_TRUE(cleared && *cleared) << "the clear ran and succeeded";
    ASSERT_FALSE(put) << "a put undone by a clear reported success";
    EXPECT_EQ(put.error().code, "cleared");
    EXPECT_EQ(get(store, "model"), std::nullopt);
    EXPECT_TRUE(names_in(dir.path()).empty()) << "nothing, not even its temporary file, is left";
}

TEST(BlobStore, AHeldLockMakesPutAndClearFailAfterTheirWaitInsteadOfHanging) {
    TempDir dir;
    BlobStore store(bounded(dir.path(), 1 << 20, std::chrono::milliseconds(200)));
    ASSERT_TRUE(store.put("a", kVersion, "1"));
    // Declared before the lock, so that a failing test lets the lock go before it waits for them.
    std::future<std::pair<Result<void>, Result<void>>> trying;
    auto held = os::DirectoryLock::acquire(dir.path());  // another copy, stuck while holding it
    ASSERT_TRUE(held);
    trying = std::async(std::launch::async, [&] {
        // Braces evaluate left to right, so the clear waits out its 200 ms first and the put then
        // waits its own, well within the 30 seconds allowed below.
        return std::pair{store.clear(), store.put("b", kVersion, "2")};
    });
    ASSERT_EQ(trying.wait_for(std::chrono::seconds(30)), std::future_status::ready)
        << "the wait is unbounded";
    auto [clear, put] = trying.get();
    ASSERT_FALSE(clear);
    EXPECT_EQ(clear.error().code, "busy");
    ASSERT_FALSE(put);
    EXPECT_EQ(put.error().code, "busy");
    // The entry "a" is still there, so the clear that failed as busy removed nothing.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"a.blob"}) << "no temporary file is left behind";
}

// Two processes writing and reading the same keys at once: every read is either absent or one
// writer's whole payload, never a mix, and the folder stays within its bound.
TEST(BlobStore, TwoProcessesShareOneFolder) {
    TempDir dir;
    const std::uint64_t bound = 200'000;
    // A payload is one letter repeated, which makes a mix of two writers visible. Sizes run from
    // 20,000 to 20,413 bytes, so twelve keys need over 240,000 against a bound of 200,000 and
    // trimming goes on during the whole exchange.
    const auto payload_of = [](char writer, int round) { return std::string(20'000 + round * 7, writer); };
    const auto work = [&](char writer) {
        // Each process opens its own store, so the two have only the folder in common.
        BlobStore store(bounded(dir.path(), bound));
        bool sound = true;
        for (int round = 0; round < 60; ++round) {
            const std::string key = "k" + std::to_string(round % 12);
            if (!store.put(key, kVersion, payload_of(writer, round))) sound = false;
            auto kept = store.get(key, kVersion);
            // An error is a failure but an absent entry is not: the other process may have trimmed
            // the key since the put.
            if (!kept) {
                sound = false;
            } else if (*kept) {
                const auto& bytes = **kept;
                if (bytes.empty() || bytes.find_first_not_of(bytes.front()) != std::string::npos)
                    sound = false;
            }
        }
        return sound;
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit runs no destructors or exit handlers, so the objects copied by the fork, the temporary
    // folder among them, are torn down by the parent only. The verdict travels as the exit status.
    if (child == 0) ::_exit(work('b') ? 0 : 1);
    const bool parent_sound = work('a');
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(parent_sound);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the other process saw a mixed or failed entry";
    // Measured after the child has been waited for, when neither process is writing any more.
    std::uint64_t total = 0;
    for (const auto& item : fs::directory_iterator(dir.path()))
        if (item.path().extension() == ".blob") total += item.file_size();
    EXPECT_LE(total, bound);
}

}  // namespace
}  // namespace shell::facilities
