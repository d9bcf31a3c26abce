/*
 * Pins down the text the host writes for a child process's output, first for given sequences of
 * reads and then for a real shell process. The given reads pass through a line splitter and the
 * line formatter, and the results are joined into one string. The real process goes through
 * relay_output, which writes to two temporary files that are read back afterwards.
 */
#include "sidecar_relay.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "child_process/child_process.hpp"
#include "child_process/line_splitter.hpp"
#include "shell/async_runtime.hpp"

namespace tarvela {
namespace {

// What the host writes for output that arrives in the given reads, end of stream included.
std::string relayed(const std::vector<std::string>& reads) {
    // One splitter serves all the reads, so a line or a UTF-8 sequence cut between two of them can
    // be joined.
    shell::child_process::LineSplitter splitter;
    std::string out;
    for (const auto& chunk : reads)
        for (const auto& line : splitter.push(chunk)) out += format_relay_line(line);
    // Has to follow the last push: it releases a tail with no terminator, such as dos in
    // "uno\ndos".
    for (const auto& line : splitter.finish()) out += format_relay_line(line);
    return out;
}

// A line keeps its own terminator and gains a line feed, so "listo\n" ends in two. Each invalid
// byte in the UTF-8 case becomes one U+FFFD, written EF BF BD.
TEST(SidecarRelay, LinesAsTheHostWritesThem) {
    struct Case {
        const char* name;
        std::vector<std::string> reads;
        std::string written;
    };
    const std::vector<Case> cases = {
        {"line feed", {"listo\n"}, "[ifc-sidecar] listo\n\n"},
        {"CR LF in one read", {"word\r\n"}, "[ifc-sidecar] word\r\n\n"},
        {"lone CR", {"50%\r75%\r"}, "[ifc-sidecar] 50%\r\n[ifc-sidecar] 75%\r\n"},
        {"LF wins over an earlier CR", {"a\rb\n"}, "[ifc-sidecar] a\rb\n\n"},
        {"CR whose LF comes in the next read", {"word\r", "\n"}, "[ifc-sidecar] word\r\n[ifc-sidecar] \n\n"},
        {"line split across reads",
         {"GET /hea", "lth 200\nGET"},
         "[ifc-sidecar] GET /health 200\n\n[ifc-sidecar] GET\n"},
        {"several lines in one read", {"a\nb\n"}, "[ifc-sidecar] a\n\n[ifc-sidecar] b\n\n"},
        {"invalid UTF-8",
         {"caf\xC3 \xFF\xFE ok\n"},
         "[ifc-sidecar] caf\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD ok\n\n"},
        {"valid UTF-8 unchanged", {"a\xC3\xB1o\n"}, "[ifc-sidecar] a\xC3\xB1o\n\n"},
        {"UTF-8 sequence split across reads", {"a\xC3", "\xB1o\n"}, "[ifc-sidecar] a\xC3\xB1o\n\n"},
        {"last line without terminator", {"uno\ndos"}, "[ifc-sidecar] uno\n\n[ifc-sidecar] dos\n"},
        {"empty line", {"\n"}, "[ifc-sidecar] \n\n"},
        {"nothing", {}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(relayed(c.reads), c.written) << c.name;
}

std::string contents(std::FILE* file) {
    // Writing left the position at the end, and C requires a repositioning between writing to a
    // stream and reading from it.
    std::rewind(file);
    std::string text;
    char buffer[256];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    return text;
}

// A real child through the facility: each stream to its own host stream, in order.
TEST(SidecarRelay, CopiesEachStreamOfARealChildToTheMatchingStream) {
    // Declared before spawned, so it is destroyed after it.
    shell::AsyncRuntime executor;
    auto spawned = shell::child_process::spawn(
        {"/bin/sh",
         {"-c", "printf 'uno\\n'; printf 'error\\n' >&2; printf 'dos\\r\\n'; printf 'fin' >&2; exit 4"}},
        executor);
    ASSERT_TRUE(spawned);
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(out && err);
    // The files are read straight after this call, so it must not return before both streams are
    // fully written. Separate files mean the order between the two streams is not tested.
    relay_output(spawned->events, out, err);
    EXPECT_EQ(contents(out), "[ifc-sidecar] uno\n\n[ifc-sidecar] dos\r\n\n");
    // fin has no line feed of its own, so the single one here is the one the relay adds.
    EXPECT_EQ(contents(err), "[ifc-sidecar] error\n\n[ifc-sidecar] fin\n");
    std::fclose(out);
    std::fclose(err);
}

}  // namespace
}  // namespace tarvela
