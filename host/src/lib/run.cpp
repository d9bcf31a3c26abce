#include "run.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include "blob_cache/blob_cache_facility.hpp"
#include "commands.hpp"
#include "download_handler.hpp"
#include "granted_files/granted_files_facility.hpp"
#include "launch_arguments.hpp"
#include "main_window.hpp"
#include "model_cache.hpp"
#include "new_window_handler.hpp"
#include "shell/app_builder.hpp"
#include "shell/os/thread.hpp"
#include "sidecar_child.hpp"
#include "sidecar_supervisor.hpp"
#include "standard_facilities.hpp"
#include "startup_failure.hpp"

namespace tarvela {

namespace {

constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;
constexpr int kContextFailureStatus = 101;

// The context carries the page assets; it is built once, on a thread with a large stack.
shell::Context construct_context(ContextFactory make_context) {
    std::optional<shell::Context> context;
    auto ran = shell::os::run_on_thread_with_stack(kContextStackBytes, [&context, make_context] {
        try {
            context = make_context();
        } catch (const std::exception&) {
            std::fputs("failed to construct the application context\n", stderr);
            std::exit(kContextFailureStatus);
        }
    });
    if (!ran) fail_startup("unable to create thread with 8MiB stack", ran.error().message);
    return std::move(*context);
}

shell::Result<void> set_up(shell::AppHandle& app) {
    // The main window first: its web processes take a few hundred milliseconds to start and load
    // the page, and the engine's spawn (a fork of this large process) runs meanwhile instead of
    // before. The download handler holds its own handle to the application.
    auto spec = main_window_spec();
    spec.downloads = make_download_handler(app);
    spec.new_window_requested = make_new_window_handler();
    // Files dropped from a file manager: the viewer reads them as it reads those named at start.
    spec.files_dropped = [granted = app.try_state<shell::facilities::GrantedFiles>()](const auto& paths) {
        granted->grant_drop({paths.begin(), paths.end()});
    };
    if (auto created = app.create_window(spec); !created)
        fail_startup("failed to build main window", created.error().message);
    // The local engine, and the relay of its output as a detached task. Still within this step,
    // on the main thread: no page of the window runs before the step returns, so no page can ask
    // for the engine (kill_sidecar) before it has been started.
    start_sidecar(app);
    return {};
}

void on_run_event(shell::AppHandle& app, const shell::RunEvent& event) {
    if (event.kind != shell::RunEventKind::Exit) return;
    // Stopping at exit reports nothing: the application ends regardless.
    (void)stop_sidecar(app.state<SidecarChild>());
}

// The files named on the command line become the only files the pages may read, handed over to
// the viewer in the order they were named.
std::shared_ptr<shell::facilities::GrantedFiles> grant_launch_files(int argc, const char* const* argv) {
    auto launch = parse_launch_arguments(argc, argv);
    for (const auto& option : launch.unknown_options)
        std::fprintf(stderr, "ignoring unknown option %s\n", option.c_str());
    auto granted = std::make_shared<shell::facilities::GrantedFiles>();
    for (const auto& file : launch.files) granted->grant(file);
    return granted;
}

}  // namespace

int run(int argc, char** argv, ContextFactory make_context) {
    shell::AppBuilder builder(shell::builder_options_from_args(argc, argv));
    // The facilities are those of TARVELA_FACILITIES (host/CMakeLists.txt); only the ones that
    // need the application's arguments are registered here.
    auto granted = grant_launch_files(argc, argv);
    builder.facility_factory(shell::facilities::make_standard_facility)
        .facility(shell::facilities::make_blob_cache(model_cache_options()))
        .facility(shell::facilities::make_granted_files(granted));
    builder.manage(granted);
    builder.manage(std::make_shared<SidecarChild>());
    builder.commands(make_commands());
    builder.setup(set_up);

    auto app = builder.build(construct_context(make_context));
    if (!app) fail_startup("error while building the application", app.error().message);
    return app->run(on_run_event);
}

}  // namespace tarvela
