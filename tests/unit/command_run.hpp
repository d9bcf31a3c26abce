#pragma once
// A command line run through the shell, for tests of the command-line tools: its exit status and
// what it printed (standard error too, unless the command line sends it elsewhere).
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace test_support {

struct CommandRun {
    int status = -1;  // the exit status; -1 when the command did not exit by itself
    std::string output;
};

inline CommandRun run_command(const std::string& command_line) {
    CommandRun result;
    if (FILE* pipe = ::popen(command_line.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
        int status = ::pclose(pipe);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return result;
}

}  // namespace test_support
