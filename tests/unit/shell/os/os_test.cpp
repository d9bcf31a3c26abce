// The OS layer against real processes: a helper program built beside this test executable (for
// Linux, and for Windows in the cross build run under Wine).
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <thread>

#include "shell/os/child.hpp"
#include "shell/os/detached.hpp"
#include "shell/os/files.hpp"
#include "shell/os/open.hpp"
#include "shell/os/platform.hpp"
#include "shell/os/regular_file.hpp"
#include "shell/os/self.hpp"
#include "shell/os/thread.hpp"

namespace shell::os {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A path from UTF-8 text on every system (a narrow string is the ANSI code page on Windows).
std::filesystem::path utf8_path(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// The helper is looked for beside the running test executable, so the working directory does not
// matter. Failures are thrown because fatal gtest assertions work only in functions returning
// void; gtest reports the exception as a failure of the test.
fs::path helper() {
    auto self = executable_path();
    if (!self) throw std::runtime_error(self.error().message);
    return self->parent_path() / ("os_child_helper" + std::string(kExecutableSuffix));
}

// The arguments leave out the program's name, so args[0] here is the mode that the helper reads as
// its own argument 1.
std::unique_ptr<ChildProcess> start_helper(std::vector<std::string> args) {
    auto child = ChildProcess::start({helper(), std::move(args)});
    if (!child) throw std::runtime_error(child.error().message);
    return std::move(*child);
}

// A stream to its end, without the carriage returns Windows text output adds.
std::string read_all(ChildProcess& child, OutputStream stream) {
    std::string text;
    std::array<char, 256> buffer{};
    for (;;) {
        auto n = child.read(stream, buffer.data(), buffer.size());
        if (!n) throw std::runtime_error(n.error().message);
        // Zero bytes mean the end of the stream, while an error is thrown. A read may return part
        // of a line, so the text is gathered before anybody compares it.
        if (*n == 0) break;
        text.append(buffer.data(), *n);
    }
    std::erase(text, '\r');
    return text;
}

// A private folder under the system's temporary one, removed afterwards.
struct TempFolder {
    fs::path path;
    TempFolder() {
        // The folder gets a fresh name behind the prefix, so tests running at the same time do not
        // share one.
        auto made = make_private_directory(fs::temp_directory_path(), "os-test-");
        if (!made) throw std::runtime_error(made.error().message);
        path = *made;
    }
    // A copy would remove the same folder a second time, possibly while the first owner still uses
    // it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        // The overload with an error code keeps the destructor from throwing; a folder that cannot
        // be removed does not fail the test.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

TEST(OsChild, StreamsAndExitCodeComeBackSeparately) {
    auto child = start_helper({"speak"});
    EXPECT_GT(child->id(), 0);
    EXPECT_EQ(read_all(*child, OutputStream::Stdout), "to stdout\n");
    EXPECT_EQ(read_all(*child, OutputStream::Stderr), "to stderr\n");
    // The helper's "speak" mode returns 7, a value that neither plain success nor a general
    // failure would give by chance. No signal may be set for a child that returned by itself.
    const auto status = child->wait();
    EXPECT_EQ(status.code, 7);
    EXPECT_FALSE(status.signal);
}

TEST(OsChild, ArgumentsArriveUnchanged) {
    // Spaces, quotes, trailing backslashes and non-ASCII text are what the Windows command line
    // must quote and convert; POSIX passes them as they are.
    const std::vector<std::string> args = {"args", "a b",     "say \"hi\"", "dir\\", "dir with space\\",
                                           "",     "ñandú ∑", "tab\there"};
    auto child = start_helper(args);
    std::string expected;
    // Starts at 1 because element 0 is the mode, which the helper does not print. The brackets
    // make the ends of each argument visible: "a b" gives "[a b]" and the empty argument gives
    // "[]" instead of vanishing.
    for (std::size_t i = 1; i < args.size(); ++i) expected += "[" + args[i] + "]\n";
    EXPECT_EQ(read_all(*child, OutputStream::Stdout), expected);
    EXPECT_EQ(child->wait().code, 0);
}

TEST(OsChild, InputReachesTheChild) {
    auto child = start_helper({"echo-line"});
    // The newline is needed: the helper waits in getline, and its input is still open at this
    // point, so without the newline both sides would wait for each other.
    ASSERT_TRUE(child->write_stdin("hola\n"));
    EXPECT_EQ(read_all(*child, OutputStream::Stdout), "got hola\n");
    EXPECT_EQ(child->wait().code, 0);
}

TEST(OsChild, KillEndsABlockedChildAndIsHarmlessAfterTheEnd) {
    auto child = start_helper({"block"});
    ASSERT_TRUE(child->kill());
    const auto status = child->wait();
    // Windows has no signals, so a killed child shows there as exit code 1; elsewhere the status
    // carries signal 9, SIGKILL.
    if constexpr (kWindows) {
        EXPECT_EQ(status.code, 1);
    } else {
        EXPECT_EQ(status.signal, 9);
    }
    // The child has already been waited for here, and a second kill must still report success.
    EXPECT_TRUE(child->kill());
    // Its input is gone: writing fails instead of ending this process.
    EXPECT_FALSE(child->write_stdin(std::string(1 << 20, 'x')));
}

TEST(OsChild, AChildDiesWithTheProcessThatStartedIt) {
    // The helper starts a copy of itself that takes a folder lock, then ends abruptly; the lock
    // comes free only when the system has ended the copy too.
    TempFolder folder;
    auto parent = start_helper({"orphan", folder.path.string()});
    // The helper prints "ready" only after its copy has reported "locked", so the lock was surely
    // taken before this read returns. Without that order the acquire below could win the lock
    // before the copy had it, and prove nothing.
    EXPECT_EQ(read_all(*parent, OutputStream::Stdout), "ready\n");
    EXPECT_EQ(parent->wait().code, 0);
    // Shared between the test and the thread because the thread may outlive the test: if the lock
    // stays held, the wait below gives up while acquire is still blocked. A promise on the test's
    // stack would then be gone.
    auto acquired = std::make_shared<std::promise<bool>>();
    auto result = acquired->get_future();
    // Detached, since joining a thread stuck on the lock would hang the test program instead of
    // failing the test. The path is copied into the lambda for the same reason, and the lock
    // itself is a temporary that is released within the statement.
    std::thread([acquired, path = folder.path] {
        acquired->set_value(static_cast<bool>(DirectoryLock::acquire(path)));
    }).detach();
    ASSERT_EQ(result.wait_for(60s), std::future_status::ready) << "the orphaned child still holds the lock";
    EXPECT_TRUE(result.get());
}

TEST(OsChild, AMissingProgramFailsToStart) {
    auto child = ChildProcess::start({helper().parent_path() / "no-such-program", {}});
    ASSERT_FALSE(child);
    EXPECT_EQ(child.error().code, "child_process");
    // The message has to name the program, so that the reader of the error knows what could not be
    // started.
    EXPECT_NE(child.error().message.find("no-such-program"), std::string::npos);
}

TEST(OsSelf, ExecutableAndArgumentsNameThisProgram) {
    auto self = executable_path();
    ASSERT_TRUE(self) << self.error().message;
    EXPECT_TRUE(self->is_absolute());
    EXPECT_TRUE(fs::is_regular_file(*self));
    const auto args = own_arguments();
    ASSERT_FALSE(args.empty());
    // argv[0] may be relative or carry another drive form; its file name is the same.
    EXPECT_EQ(utf8_path(args[0]).stem(), self->stem());
    EXPECT_GT(process_id(), 0);
}

TEST(OsDetached, TheProgramRunsOnItsOwnWithItsArguments) {
    TempFolder folder;
    const auto out = folder.path / "args.txt";
    // On Windows the second round passes arguments that already carry their quotes. Elsewhere it
    // passes the plain ones with the flag set, and the text that arrives must be the same in both
    // rounds.
    for (const bool quoted : {false, true}) {
        std::vector<std::string> args = {"write-args", out.string(), "uno dos", "tres"};
        // Pre-quoted arguments on Windows are the caller's tokens, passed as they are.
        if (quoted && kWindows) args = {"write-args", "\"" + out.string() + "\"", "\"uno dos\"", "tres"};
        auto started = start_detached({helper(), args, quoted});
        ASSERT_TRUE(started) << started.error().message;
        // This test has no child object to wait on, so it polls for the file. The helper writes
        // under another name and renames, so once the file exists its content is complete.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!fs::exists(out) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        ASSERT_TRUE(fs::exists(out)) << "quoted " << quoted;
        std::ifstream in(out, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::erase(text, '\r');
        EXPECT_EQ(text, "[uno dos]\n[tres]\n") << "quoted " << quoted;
        // Windows refuses to delete a file that is open without delete sharing, so the stream is
        // closed first. The file must go before the next round, or that round would find the old
        // one and pass without its program having run.
        in.close();
        fs::remove(out);
    }
}

#if !defined(_WIN32)  // the shell's open verb would open the target for real
// Sets an environment variable for one scope.
struct ScopedEnv {
    std::string name;
    std::optional<std::string> before;
    ScopedEnv(std::string key, const std::string& value) : name(std::move(key)) {
        // The old value is copied before setenv, which may invalidate the pointer from getenv. If
        // the variable was not set, the optional stays empty and the destructor unsets it instead
        // of leaving an empty value.
        if (const char* old = std::getenv(name.c_str())) before = old;
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() {
        if (before)
            ::setenv(name.c_str(), before->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
};

TEST(OsOpen, TheTargetReachesTheHandlerAsOneArgumentAndIsNeverRun) {
    TempFolder folder;
    const auto record = folder.path / "opened.txt";
    {
        std::ofstream stand_in(folder.path / "xdg-open");
        stand_in << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record.string() << ".part' && mv '"
                 << record.string() << ".part' '" << record.string() << "'\n";
    }
    // Without the execute permission the script could not be started through PATH.
    fs::permissions(folder.path / "xdg-open", fs::perms::owner_all);
    // The target holds a space, both kinds of quotes, a semicolon and a command substitution. If a
    // shell ever read it as code, one of the touch commands could leave "ran" or "ran-too" behind.
    const std::string target = "https://example.com/a b\"; touch '" + (folder.path / "ran").string() +
                               "'; echo \"$(touch '" + (folder.path / "ran-too").string() + "')";
    {
        // The test's folder comes first, so its xdg-open wins over an installed one; the system
        // folders stay in the list because the script needs mv. The old PATH returns at the end of
        // the block.
        ScopedEnv path("PATH", folder.path.string() + ":/usr/bin:/bin");
        ASSERT_TRUE(open_with_system(target));
    }
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!fs::exists(record) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    std::ifstream in(record, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, target + "\n");
    EXPECT_FALSE(fs::exists(folder.path / "ran"));
    EXPECT_FALSE(fs::exists(folder.path / "ran-too"));

    // The folder named here does not exist, so no opener can be found and the call has to report
    // that itself. Being declared after the temporary folder, this object restores PATH before the
    // folder is removed.
    ScopedEnv nowhere("PATH", (folder.path / "empty").string());
    auto missing = open_with_system("https://example.com/");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, "open_failed");
}

#endif

TEST(OsThread, TheStackHasTheAskedSize) {
    // More than either system gives a thread by default (Windows 1 MiB, Linux 8 MiB).
    constexpr std::size_t kUse = 12u << 20;
    std::size_t touched = 0;
    // The lambda keeps 12 MiB in its own frame on a stack of 16 MiB, which leaves room for the
    // other frames. The checks that follow read the count directly, so the call must return only
    // after the lambda has ended.
    auto ran = run_on_thread_with_stack(16u << 20, [&touched] {
        std::array<volatile char, kUse> big;
        // One write in every 4096 bytes, the usual page size, makes the system really provide the
        // stack. With 12582912 bytes that is 3072 writes, and volatile keeps the compiler from
        // dropping them.
        for (std::size_t i = 0; i < kUse; i += 4096) big[i] = 1;
        for (std::size_t i = 0; i < kUse; i += 4096) touched += static_cast<std::size_t>(big[i]);
    });
    ASSERT_TRUE(ran) << ran.error().message;
    EXPECT_EQ(touched, kUse / 4096);
}

TEST(OsFiles, PrivateFoldersAreNewAndWritable) {
    TempFolder a, b;
    EXPECT_NE(a.path, b.path);
    EXPECT_TRUE(a.path.filename().string().starts_with("os-test-"));
    // The prefix of 8 characters is followed by 6 more, 14 in all; those 6 make two folders with
    // the same prefix differ.
    EXPECT_EQ(a.path.filename().string().size(), std::string("os-test-").size() + 6);
    EXPECT_TRUE(is_writable_directory(a.path));
    EXPECT_FALSE(is_writable_directory(a.path / "missing"));
    if constexpr (!kWindows) {
        EXPECT_EQ(fs::status(a.path).permissions(), fs::perms::owner_all);
    }
    // Nothing of the writability check stays behind.
    EXPECT_TRUE(fs::is_empty(a.path));
    // The parent is not created along the way: a missing one is an error.
    auto failed = make_private_directory(a.path / "missing", "x-");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, "io");
}

TEST(OsFiles, TheDirectoryLockExcludesOtherProcesses) {
    // Two processes add to one counter under the lock; without it, updates get lost.
    TempFolder folder;
    constexpr int kRounds = 150;
    auto child = start_helper({"count", folder.path.string(), std::to_string(kRounds)});
    // The lock lives for one round, so the two processes can take turns instead of one doing its
    // 150 rounds first.
    for (int i = 0; i < kRounds; ++i) {
        auto lock = DirectoryLock::acquire(folder.path);
        ASSERT_TRUE(lock) << lock.error().message;
        // The first round finds no counter file; the read then fails and leaves this 0, so the
        // count starts at 1.
        long value = 0;
        std::ifstream(folder.path / "counter") >> value;
        // The temporary stream is closed, and so flushed, at the end of this statement, before the
        // lock goes at the end of the round. A stream that outlived the lock could write its
        // number too late.
        std::ofstream(folder.path / "counter", std::ios::trunc) << value + 1;
    }
    // The helper ends with 3 if it cannot take the lock. Waiting here also ensures that its last
    // round is on disk before the total of 300 is read.
    EXPECT_EQ(child->wait().code, 0);
    long total = 0;
    std::ifstream(folder.path / "counter") >> total;
    EXPECT_EQ(total, 2 * kRounds);
}

// A link to `target` at `link`, where the system lets this process make one (Wine, or Windows
// without the privilege, may not).
bool make_link(const fs::path& target, const fs::path& link) {
    std::error_code ec;
    // Windows keeps links to folders and links to files apart, so the kind must match the target.
    if (fs::is_directory(target))
        fs::create_directory_symlink(target, link, ec);
    else
        fs::create_symlink(target, link, ec);
    return !ec;
}

TEST(OsFiles, RegularFilesAreReadWholeThroughOneHandle) {
    TempFolder folder;
    const auto file = folder.path / "modelo.ifc";
    std::ofstream(file, std::ios::binary) << std::string(70000, 'x');
    fs::create_directory(folder.path / "carpeta");
    const bool linked = make_link(file, folder.path / "enlace.ifc");
    const struct {
        const char* what;
        fs::path path;
        // In order: the most bytes to read, whether a link is followed, and whether the read
        // renews the file's time. The file has 70000 bytes, so a bound of 70000 still passes and
        // 69999 is too small.
        RegularFileRead options;
        const char* code;  // nullptr: read whole
    } cases[] = {
        {"a file", file, {70000, true, false}, nullptr},
        {"one byte over the bound", file, {69999, true, false}, "too_large"},
        {"nothing there", folder.path / "no-existe.ifc", {70000, true, false}, "not_found"},
        {"below a file", file / "x", {70000, true, false}, "not_found"},
        {"a folder", folder.path / "carpeta", {70000, true, false}, "not_a_file"},
        {"a link, followed", folder.path / "enlace.ifc", {70000, true, false}, nullptr},
        {"a link, not followed", folder.path / "enlace.ifc", {70000, false, false}, "not_a_file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Where no link could be made, its two rows are skipped; the read would otherwise fail
        // because nothing is there.
        if (c.path.filename() == "enlace.ifc" && !linked) continue;
        auto read = read_regular_file(c.path, c.options);
        if (!c.code) {
            ASSERT_TRUE(read) << read.error().message;
            EXPECT_EQ(*read, std::string(70000, 'x'));
        } else {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().code, c.code) << read.error().message;
        }
    }
    // A read can count as a use of the file.
    const auto old = fs::file_time_type::clock::now() - 1h;
    fs::last_write_time(file, old);
    ASSERT_TRUE(read_regular_file(file, {70000, false, true}));
    // The time was set back one hour and should now be close to the present. Asking for half an
    // hour leaves room for file systems with coarse times.
    EXPECT_GT(fs::last_write_time(file), old + 30min);
}

TEST(OsFiles, NewPrivateFilesAreWrittenWholeAndNeverOverAnything) {
    TempFolder folder;
    const auto file = folder.path / "entrada";
    // The second part starts with a zero byte, so its length of 6 is given: a view made from the
    // bare literal would be empty. Together with the 9 characters of "cabecera|" the file has 15
    // bytes.
    const std::string_view parts[] = {"cabecera|", std::string_view("\0datos", 6)};
    ASSERT_TRUE(write_new_private_file(file, parts));
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string("cabecera|\0datos", 15));
    if constexpr (!kWindows) {
        EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    }
    // The same path a second time: an existing file is refused instead of being replaced.
    auto again = write_new_private_file(file, parts);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().code, "exists");
    // A link where the file should go is not written through.
    const auto target = folder.path / "ajeno";
    std::ofstream(target) << "ajeno";
    if (make_link(target, folder.path / "enlace")) {
        auto through = write_new_private_file(folder.path / "enlace", parts);
        ASSERT_FALSE(through);
        EXPECT_EQ(through.error().code, "exists");
        // The refusal alone is not enough; the link's target must also still have its old content.
        std::ifstream kept(target);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "ajeno");
    }
}

TEST(OsFiles, PrivateFoldersAreMadeOrTakenBackButNeverThroughALink) {
    TempFolder folder;
    const auto made = folder.path / "cache" / "models";
    // A path where nothing exists is an answer, false, and not an error. The error is kept for
    // something that exists but is no real folder, as in the loop below.
    EXPECT_EQ(is_real_directory(made).value(), false);
    // Neither "cache" nor "models" exists yet, so the missing parent has to be made too.
    ASSERT_TRUE(make_private_folder(made));
    EXPECT_EQ(is_real_directory(made).value(), true);
    ASSERT_TRUE(make_private_folder(made)) << "an existing folder of ours is fine";
    if constexpr (!kWindows) {
        EXPECT_EQ(fs::status(made).permissions(), fs::perms::owner_all);
        // Opens the folder to everybody, so that the next call has something to take back.
        fs::permissions(made, fs::perms::all);
        ASSERT_TRUE(make_private_folder(made));
        EXPECT_EQ(fs::status(made).permissions(), fs::perms::owner_all);
    }
    std::ofstream(folder.path / "archivo") << "x";
    std::vector<fs::path> unsafe{folder.path / "archivo"};
    // The link leads to a folder that was accepted just above, so it can only be refused for being
    // a link.
    if (make_link(made, folder.path / "enlace")) unsafe.push_back(folder.path / "enlace");
    for (const auto& path : unsafe) {
        SCOPED_TRACE(path.filename().string());
        const auto checked = is_real_directory(path);
        ASSERT_FALSE(checked);
        EXPECT_EQ(checked.error().code, "unsafe_folder");
        const auto taken = make_private_folder(path);
        ASSERT_FALSE(taken);
        EXPECT_EQ(taken.error().code, "unsafe_folder");
    }
}

TEST(OsFiles, AWaitForTheLockEndsWhenItsTimeIsUp) {
    TempFolder folder;
    {
        // Held in an inner block so that it is free again for the last check. The second acquire
        // comes from the same process, and the lock must keep that out too.
        auto held = DirectoryLock::acquire(folder.path);
        ASSERT_TRUE(held);
        auto waited = DirectoryLock::acquire(folder.path, 100ms);
        ASSERT_FALSE(waited);
        EXPECT_EQ(waited.error().code, "busy");
    }
    EXPECT_TRUE(DirectoryLock::acquire(folder.path, 100ms)) << "a free lock is taken at once";
}

}  // namespace
}  // namespace shell::os
