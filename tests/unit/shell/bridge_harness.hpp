#pragma once
// A shell application on a backend with no platform behind it. The backend keeps the bridge
// handler the shell gives it, so a test or a fuzz target calls the router exactly as the web
// engine would, with a method, an engine-set origin, a path and a body.
//
// What it serves: the application's own command "ping" and the facility "probe" with the
// commands "echo" (granted to window "main" of the asset origin), "locked" (granted to nobody)
// and "boom" (granted like echo; its handler throws). Each answers with the arguments it was
// given and counts its runs; echo's table wants a string "text" when it is given one.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "shell/access.hpp"
#include "shell/app_builder.hpp"
#include "shell/facility.hpp"
#include "shell/platform/backend.hpp"

namespace shell_test {

struct BridgeAnswer {
    std::vector<nlohmann::json> events;
    std::optional<shell::CommandResult> result;
    int finish_calls = 0;
};

class RecordingResponder final : public shell::Responder {
public:
    explicit RecordingResponder(BridgeAnswer& answer) : answer_(answer) {}
    void emit(const nlohmann::json& event) override { answer_.events.push_back(event); }
    void finish(const shell::CommandResult& result) override {
        ++answer_.finish_calls;
        answer_.result = result;
    }

private:
    BridgeAnswer& answer_;
};

class BridgeOnlyBackend final : public shell::platform::Backend {
public:
    explicit BridgeOnlyBackend(shell::platform::BridgeHandler& bridge) : bridge_(bridge) {}
    shell::Result<void> initialize(const shell::platform::BackendOptions& options) override {
        bridge_ = options.bridge;
        return {};
    }
    int run(shell::platform::LoopEvents&) override { return 0; }
    shell::Result<void> create_window(const shell::WindowSpec&) override { return {}; }
    void post(std::function<void()> task) override { task(); }
    void quit(int) override {}
    void debug(std::string_view) override {}

private:
    shell::platform::BridgeHandler& bridge_;
};

// A facility's table as the build generates it from commands.json, written out by hand.
class ProbeFacility final : public shell::Facility {
public:
    explicit ProbeFacility(int& runs) : runs_(runs) {}
    std::string_view name() const override { return "probe"; }
    std::span<const shell::CommandSpec> command_table() const override { return kTable; }

private:
    static void echo(shell::Facility& facility, shell::FacilityCall& call) {
        ++static_cast<ProbeFacility&>(facility).runs_;
        shell::answer(call, nlohmann::json(call.args));
    }
    static void boom(shell::Facility& facility, shell::FacilityCall&) {
        ++static_cast<ProbeFacility&>(facility).runs_;
        throw std::runtime_error("the probe blew up");
    }
    static constexpr shell::ArgSpec kEchoArgs[] = {{"text", shell::ArgType::String, false}};
    static constexpr shell::CommandSpec kTable[] = {
        {"echo", kEchoArgs, false, shell::RunOn::Caller, &echo},
        {"locked", {}, false, shell::RunOn::Caller, &echo},
        {"boom", {}, false, shell::RunOn::Caller, &boom},
    };

    int& runs_;
};

class BridgeHarness {
public:
    static constexpr const char* kAssetOrigin = "app://localhost";

    BridgeHarness() {
        shell::AccessTable table;
        shell::Grant main_window;
        main_window.windows = {"main"};
        table.allowed["probe:echo"] = {main_window};
        table.allowed["probe:boom"] = {main_window};
        access_json_ = table.to_json().dump();

        shell::Context context;
        context.config.global_bridge = true;
        context.access_table_json = access_json_;

        shell::CommandDispatcher commands;
        commands.add("ping", [this](const shell::Invocation& call) -> shell::CommandResult {
            ++runs_;
            return nlohmann::json(call.args);
        });
        shell::AppBuilder builder;
        builder.commands(std::move(commands)).facility(std::make_unique<ProbeFacility>(runs_));
        auto app = builder.build(std::move(context), std::make_unique<BridgeOnlyBackend>(bridge_));
        if (!app) throw std::runtime_error(app.error().message);
        app_.emplace(std::move(*app));
        if (!bridge_) throw std::runtime_error("the shell gave the backend no bridge handler");
    }

    BridgeAnswer call(shell::platform::BridgeRequest request) {
        BridgeAnswer answer;
        bridge_(std::move(request), std::make_shared<RecordingResponder>(answer));
        return answer;
    }

    // How many times a command ran, over the harness's life.
    int runs() const { return runs_; }

private:
    std::string access_json_;
    shell::platform::BridgeHandler bridge_;
    int runs_ = 0;
    std::optional<shell::App> app_;
};

}  // namespace shell_test
