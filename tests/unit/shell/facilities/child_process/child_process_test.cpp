// The child-process facility with real processes: /bin/sh and friends stand in for a sidecar.
#include "child_process/child_process.hpp"

#include "shell/async_runtime.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../../temp_dir.hpp"

namespace shell::child_process {
namespace {

using Kind = CommandEvent::Kind;

// Blocks until recv() has nothing more to give, so a test that has drained the events also knows
// that the child has ended.
std::vector<CommandEvent> drain(EventReceiver& events) {
    std::vector<CommandEvent> all;
    while (auto event = events.recv()) all.push_back(std::move(*event));
    return all;
}

// Keeps one kind of event in its order of arrival. Tests compare each stream by itself, because
// two separate pipes have no fixed order between them.
std::vector<std::string> lines_of(const std::vector<CommandEvent>& events, Kind kind) {
    std::vector<std::string> lines;
    for (const auto& e : events)
        if (e.kind == kind) lines.push_back(e.data);
    return lines;
}

// Each test's children are watched on an executor of its own, which waits for them at the end.
class ChildProcess : public ::testing::Test {
protected:
    // Throws because the ASSERT macros need a function returning void; the framework reports the
    // exception as a failure of the test.
    Spawned spawn_ok(Command command) {
        auto spawned = spawn(command, executor_);
        if (!spawned) throw std::runtime_error(spawned.error().message);
        return std::move(*spawned);
    }
    AsyncRuntime executor_;
};

TEST_F(ChildProcess, SidecarFileNames) {
    struct Case {
        const char* name;
        bool windows;
        const char* file;
    };
    // The suffix is added for Windows only, and not a second time when the name already has it.
    const Case cases[] = {
        {"ifc-sidecar", false, "ifc-sidecar"},
        {"ifc-sidecar", true, "ifc-sidecar.exe"},
        {"ifc-sidecar.exe", true, "ifc-sidecar.exe"},
        {"ifc-sidecar.exe", false, "ifc-sidecar.exe"},
    };
    for (const auto& c : cases) EXPECT_EQ(sidecar_file_name(c.name, c.windows), c.file) << c.name;
}

TEST_F(ChildProcess, SidecarCommandLivesBesideTheExecutable) {
    auto command = sidecar_command("ifc-sidecar");
    ASSERT_TRUE(command);
    // The expected folder comes from the running test binary. Nothing is started, so the sidecar
    // need not exist there.
    auto self = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(command->program, self.parent_path() / "ifc-sidecar");
    EXPECT_TRUE(command->args.empty());
}

TEST_F(ChildProcess, DeliversLinesOfBothStreamsThenTheExitCode) {
    // The last stdout line has no newline and must still arrive, as "dos". Line endings are part
    // of the data, so "\r\n" comes through unchanged.
    auto spawned = spawn_ok({"/bin/sh", {"-c", "printf 'uno\\ndos'; printf 'e1\\r\\n' >&2; exit 3"}});
    auto events = drain(spawned.events);
    EXPECT_EQ(lines_of(events, Kind::Stdout), (std::vector<std::string>{"uno\n", "dos"}));
    EXPECT_EQ(lines_of(events, Kind::Stderr), (std::vector<std::string>{"e1\r\n"}));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, Kind::Terminated);
    EXPECT_EQ(events.back().code, 3);
    // lines_of counts events here: with the check on back(), this shows that the end is reported
    // once and after all output.
    EXPECT_EQ(lines_of(events, Kind::Terminated).size(), 1u);
}

TEST_F(ChildProcess, InheritsEnvironmentAndWorkingDirectory) {
    ::setenv("CHILD_PROCESS_TEST_VALUE", "heredado", 1);
    // The child took its copy of the environment when it was spawned, so the variable can be
    // removed before the output is read.
    auto spawned = spawn_ok({"/bin/sh", {"-c", "echo \"$CHILD_PROCESS_TEST_VALUE\"; pwd"}});
    ::unsetenv("CHILD_PROCESS_TEST_VALUE");
    auto events = drain(spawned.events);
    EXPECT_EQ(lines_of(events, Kind::Stdout),
              (std::vector<std::string>{"heredado\n", std::filesystem::current_path().string() + "\n"}));
}

TEST_F(ChildProcess, MissingProgramFailsToSpawnWithTheSystemReason) {
    // Calls spawn directly, since the failure is the subject. It has to come from the spawn itself
    // and not as an event of a child that never ran.
    auto spawned = spawn({"/nonexistent/ifc-sidecar", {}}, executor_);
    ASSERT_FALSE(spawned);
    EXPECT_EQ(spawned.error().message, "cannot start /nonexistent/ifc-sidecar: No such file or directory");
    const test_support::TempDir dir;
    const auto plain = dir.write("not-executable", "#!/bin/sh\n");
    // Read and write without execute: the file exists, so the reason differs from the missing
    // program above.
    std::filesystem::permissions(plain,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    auto not_executable = spawn({plain, {}}, executor_);
    ASSERT_FALSE(not_executable);
    EXPECT_EQ(not_executable.error().message, "cannot start " + plain.string() + ": Permission denied");
}

TEST_F(ChildProcess, KillEndsTheChildAndSucceedsAgainOnceItHasEnded) {
    // Thirty seconds is far longer than the test needs, so the child can only have ended through
    // the kill.
    auto spawned = spawn_ok({"/bin/sleep", {"30"}});
    ASSERT_TRUE(spawned.child->kill());
    auto events = drain(spawned.events);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, Kind::Terminated);
    EXPECT_EQ(events.back().signal, SIGKILL);
    // Ended and reaped: a second kill does nothing and succeeds, and the id is not signalled.
    EXPECT_TRUE(spawned.child->kill());
    // A child that has ended but was not waited for keeps its /proc entry, so its absence shows
    // that it was reaped.
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(spawned.child->pid())));
}

TEST_F(ChildProcess, KillAfterTheChildExitedOnItsOwnSucceeds) {
    auto spawned = spawn_ok({"/bin/true", {}});
    // Waits for the exit, so that the kill below meets a child that is already gone.
    drain(spawned.events);
    EXPECT_TRUE(spawned.child->kill());
}

TEST_F(ChildProcess, WritesToTheChildsInput) {
    auto spawned = spawn_ok({"/bin/cat", {}});
    ASSERT_TRUE(spawned.child->write("hola\n"));
    // Read before the kill, while the input is still open: the line must arrive without waiting
    // for the child to end.
    auto first = spawned.events.recv();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->data, "hola\n");
    // cat reads until its input closes, which has not happened, so draining without the kill would
    // wait forever.
    ASSERT_TRUE(spawned.child->kill());
    drain(spawned.events);
    // The input pipe has no reader any more: an error, not a SIGPIPE that ends this process.
    auto late = spawned.child->write("tarde\n");
    ASSERT_FALSE(late);
    EXPECT_NE(late.error().message.find("Broken pipe"), std::string::npos);
}

TEST_F(ChildProcess, ChildGetsOnlyItsThreeStandardStreams) {
    int stray = ::open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
    // A number below 3 would be one of the standard streams, which the child has anyway, and a
    // leak could not be told apart. With 3 or above, an inherited descriptor adds a line to the
    // listing.
    ASSERT_GE(stray, 3);
    auto spawned = spawn_ok({"/bin/sh", {"-c", "ls /proc/$$/fd"}});
    auto events = drain(spawned.events);
    ::close(stray);
    EXPECT_EQ(lines_of(events, Kind::Stdout), (std::vector<std::string>{"0\n", "1\n", "2\n"}));
}

TEST_F(ChildProcess, LongOutputArrivesWholeAndInOrder) {
    // The lines come to 31,890 bytes in all, so one can fall across two reads and has to be put
    // together again before it is delivered.
    auto spawned =
        spawn_ok({"/bin/sh", {"-c", "i=0; while [ $i -lt 3000 ]; do echo \"linea $i\"; i=$((i+1)); done"}});
    auto lines = lines_of(drain(spawned.events), Kind::Stdout);
    ASSERT_EQ(lines.size(), 3000u);
    // ASSERT stops at the first wrong line; after one lost line, all those behind it would fail
    // too.
    for (std::size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i], "linea " + std::to_string(i) + "\n");
}

}  // namespace
}  // namespace shell::child_process
