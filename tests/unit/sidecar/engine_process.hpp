#pragma once
// The real engine executable, started through the child-process facility. Each engine takes a
// free port of its own (TARVELA_SIDECAR_PORT=0) and names it in its listening line, so engines run
// side by side without racing for a port.
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "child_process/child_process.hpp"
#include "file_text.hpp"
#include "shell/async_runtime.hpp"

namespace engine_test {

using shell::child_process::CommandEvent;

using test_support::file_text;

struct Engine {
    Engine(std::unique_ptr<shell::AsyncRuntime> runtime, shell::child_process::Spawned s)
        : executor(std::move(runtime)), spawned(std::move(s)) {}
    int port = 0;  // known once the listening line has arrived
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    std::unique_ptr<shell::AsyncRuntime> executor;  // reads the child's output; outlives it
    shell::child_process::Spawned spawned;
    std::vector<CommandEvent> seen;

    // Reads events until a line containing `text` arrives (true) or the stream ends (false).
    bool wait_for_line(const std::string& text) {
        while (auto event = spawned.events.recv()) {
            seen.push_back(*event);
            if ((event->kind == CommandEvent::Kind::Stdout || event->kind == CommandEvent::Kind::Stderr) &&
                event->data.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
    std::optional<CommandEvent> termination() {
        while (auto event = spawned.events.recv()) {
            seen.push_back(*event);
            if (event->kind == CommandEvent::Kind::Terminated) return event;
        }
        return std::nullopt;
    }
    ~Engine() {
        (void)spawned.child->kill();
        while (spawned.events.recv()) {
        }
    }
};

inline std::unique_ptr<Engine> start(const std::string& port_setting,
                                     shell::child_process::Command command = {IFC_SIDECAR_BIN, {}}) {
    ::setenv("TARVELA_SIDECAR_PORT", port_setting.c_str(), 1);
    auto executor = std::make_unique<shell::AsyncRuntime>();
    auto spawned = shell::child_process::spawn(command, *executor);
    ::unsetenv("TARVELA_SIDECAR_PORT");
    if (!spawned) throw std::runtime_error(spawned.error().message);
    return std::make_unique<Engine>(std::move(executor), std::move(*spawned));
}

inline constexpr std::string_view kListeningPrefix = "ifc-sidecar listening on http://127.0.0.1:";

// An engine on a free port, once it listens; throws when it never does.
inline std::unique_ptr<Engine> start_listening(shell::child_process::Command command = {IFC_SIDECAR_BIN,
                                                                                        {}}) {
    auto engine = start("0", std::move(command));
    if (!engine->wait_for_line("listening")) throw std::runtime_error("the engine ended before it listened");
    const std::string& line = engine->seen.back().data;
    if (!line.starts_with(kListeningPrefix)) throw std::runtime_error("unexpected line: " + line);
    engine->port = std::stoi(line.substr(kListeningPrefix.size()));
    return engine;
}

}  // namespace engine_test
