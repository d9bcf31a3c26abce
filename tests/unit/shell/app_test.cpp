// The run loop's promises, checked on a scripted backend that plays the platform's part:
// facilities see events first and in registration order, the set-up step runs once after the
// ready event, the exit event arrives once, and unknown commands are answered as such.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/app_builder.hpp"
#include "shell/platform/backend.hpp"

namespace {

using Log = std::vector<std::string>;

// Runs the script synchronously inside run(), so a test sees the callbacks in a fixed order on its
// own thread. The log is held by reference and must outlive the backend.
class ScriptedBackend final : public shell::platform::Backend {
public:
    // What the "platform" does while running: a sequence of loop callbacks.
    using Script = std::function<void(shell::platform::LoopEvents&)>;
    ScriptedBackend(Log& log, Script script) : log_(log), script_(std::move(script)) {}

    shell::Result<void> initialize(const shell::platform::BackendOptions& options) override {
        options_ = options;
        log_.push_back("backend initialised");
        return {};
    }
    // This 0 is the exit code the run loop test expects back from app->run.
    int run(shell::platform::LoopEvents& events) override {
        script_(events);
        return 0;
    }
    shell::Result<void> create_window(const shell::WindowSpec& spec) override {
        log_.push_back("window " + spec.label);
        return {};
    }
    // Runs the task at once in the caller's stack; nothing is queued, so work posted by the shell
    // is finished when post returns.
    void post(std::function<void()> task) override { task(); }
    void quit(int) override {}
    void debug(std::string_view) override {}

    shell::platform::BackendOptions options_;

private:
    Log& log_;
    Script script_;
};

// Shares the test's log with the backend and the host callback, which is what makes the order
// between them comparable.
class RecordingFacility final : public shell::Facility {
public:
    RecordingFacility(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
    std::string_view name() const override { return name_; }
    shell::Result<void> initialize(const shell::FacilityInit&) override {
        log_.push_back("init " + name_);
        return {};
    }
    // Writes the facility name, a space and the event kind, for example "first Ready".
    void on_event(shell::AppHandle&, const shell::RunEvent& event) override {
        log_.push_back(name_ + " " + std::string(shell::to_string(event.kind)));
    }

private:
    std::string name_;
    Log& log_;
};

shell::Context empty_context() {
    return {};
}

// Six loop calls go in, but only the first ready, the exit request and the first exit are
// delivered. Each reaches first, second and then the host, and set-up follows the host's Ready.
TEST(RunLoop, FacilitiesInitialiseAndSeeEventsInOrderAndTheSetUpStepRunsOnce) {
    Log log;
    auto script = [](shell::platform::LoopEvents& loop) {
        loop.ready();
        loop.ready();  // a platform that reports readiness twice must not run set-up twice
        loop.exit_requested(0);
        loop.exit(0);
        loop.exit(0);               // nor deliver the exit event twice
        loop.window_event("main");  // nothing reaches anyone after the exit event
    };
    shell::AppBuilder builder;
    builder.facility(std::make_unique<RecordingFacility>("first", log))
        .facility(std::make_unique<RecordingFacility>("second", log))
        .setup([&log](shell::AppHandle& app) {
            log.push_back("setup");
            shell::WindowSpec spec;
            spec.label = "main";
            return app.create_window(spec);
        });
    // The script is copied into the backend and the builder takes ownership of it; the log stays
    // with the test.
    auto app = builder.build(empty_context(), std::make_unique<ScriptedBackend>(log, script));
    ASSERT_TRUE(app);
    log.push_back("built");
    EXPECT_EQ(app->run([&log](shell::AppHandle&, const shell::RunEvent& e) {
        log.push_back("host " + std::string(shell::to_string(e.kind)));
    }),
              0);

    // Four entries come from the build, nine from three events seen by three listeners, and two
    // from set-up: fifteen in all. Comparing the whole vector catches a repeated or late entry as
    // well as a missing one.
    const Log expected{
        "backend initialised",  "init first",         "init second", "built",       "first Ready",
        "second Ready",         "host Ready",         "setup",       "window main", "first ExitRequested",
        "second ExitRequested", "host ExitRequested", "first Exit",  "second Exit", "host Exit",
    };
    EXPECT_EQ(log, expected);
}

// Settings are matched to a facility by name, so the section called first is the one that fails.
TEST(RunLoop, AFacilityWhoseSettingsAreMalformedStopsTheBuild) {
    Log log;
    // Static storage keeps the section array alive after the context has been moved into the
    // builder.
    static constexpr shell::FacilitySettings sections[] = {{"first", "{not json"}};
    shell::Context context;
    context.config.facilities = sections;
    shell::AppBuilder builder;
    builder.facility(std::make_unique<RecordingFacility>("first", log));
    auto app = builder.build(std::move(context), std::make_unique<ScriptedBackend>(log, [](auto&) {}));
    ASSERT_FALSE(app);
    EXPECT_EQ(app.error().code, "malformed_facility_settings");
    // The missing "init first" shows that the settings are parsed after the backend starts but
    // before the facility's own initialize could run.
    EXPECT_EQ(log, Log{"backend initialised"});
}

TEST(Commands, ExactNamesAreDispatchedAndOthersDoNotExist) {
    Log log;
    // The handler answers with what it was given, so the answer can only come from running it.
    std::vector<nlohmann::json> calls;
    shell::CommandDispatcher commands;
    // The handler keeps a reference to calls, which is declared before app and so outlives it.
    commands.add("kill_sidecar", [&calls](const shell::Invocation& invocation) -> shell::CommandResult {
        calls.push_back(invocation.args);
        // The default of -1 applies when pid is absent, so 42 in the answer can only have come
        // from the arguments.
        return nlohmann::json{{"killed", invocation.args.value("pid", -1)},
                              {"by", invocation.caller.window_label}};
    });
    shell::AppBuilder builder;
    builder.commands(std::move(commands));
    auto app = builder.build(empty_context(), std::make_unique<ScriptedBackend>(log, [](auto&) {}));
    ASSERT_TRUE(app);
    const shell::CallerInfo caller{"app://localhost", "main", "app://localhost/index.html", ""};
    auto handle = app->handle();

    auto known = handle.invoke("kill_sidecar", nlohmann::json{{"pid", 42}}, caller);
    ASSERT_TRUE(known) << known.error().message;
    // The extra parentheses are needed because the preprocessor would split the macro's arguments
    // at the commas inside the braces.
    EXPECT_EQ(*known, (nlohmann::json{{"killed", 42}, {"by", "main"}}));
    EXPECT_EQ(calls, (std::vector<nlohmann::json>{nlohmann::json{{"pid", 42}}}));
    // Near misses by case, trailing space and hyphen, then an empty name and a plugin-style name.
    // The message repeats the name unchanged, so the empty one leaves two spaces in a row.
    for (const char* name : {"Kill_sidecar", "kill_sidecar ", "kill-sidecar", "", "plugin:updater|check"}) {
        auto unknown = handle.invoke(name, nlohmann::json::object(), caller);
        ASSERT_FALSE(unknown) << name;
        EXPECT_EQ(unknown.error().code, shell::kCommandNotFound) << name;
        EXPECT_EQ(unknown.error().message, "command " + std::string(name) + " not found");
    }
    EXPECT_EQ(calls.size(), 1u) << "a name that is not the command's must not run it";
}

// The switch must equal a whole argument: it is found after an unknown option, but neither a value
// form nor the bare word sets it. The count of 3 includes the program name.
TEST(Builder, ReadsOnlyTheAutomationSwitch) {
    const char* with[] = {"app", "--other", "--automation"};
    const char* without[] = {"app", "--automation=1", "automation"};
    EXPECT_TRUE(shell::builder_options_from_args(3, with).automation);
    EXPECT_FALSE(shell::builder_options_from_args(3, without).automation);
}

}  // namespace
