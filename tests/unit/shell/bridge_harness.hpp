#pragma once
// A shell application on a backend with no platform behind it. The backend keeps the bridge
// handler the shell gives it, so a test or a fuzz target calls the router exactly as the web
// engine would, with a method, an engine-set origin, a path and a body.
//
// What it serves: the application's own command "ping" and the facility "probe" with the
// commands "echo" (granted to window "main" of the asset origin) and "locked" (granted to
// nobody). Each answers with the arguments it was given and counts its runs.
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

class ProbeFacility final : public shell::Facility {
public:
    explicit ProbeFacility(int& runs) : runs_(runs) {}
    std::string_view name() const override { return "probe"; }
    std::vector<std::string_view> commands() const override { return {"echo", "locked"}; }
    void invoke(shell::FacilityCall& call) override {
        ++runs_;
        shell::answer(call, nlohmann::json(call.args));
    }

private:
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
