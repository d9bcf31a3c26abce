#include "updater.hpp"

#include <cstdio>
#include <cstdlib>

#include "minisign.hpp"
#include "release_binding.hpp"
#include "shell/os/self.hpp"

namespace shell::facilities::updater {

std::vector<std::string> current_process_arguments() {
    auto arguments = os::own_arguments();
    // Erasing from an empty vector is undefined, hence the test.
    if (!arguments.empty()) arguments.erase(arguments.begin());
    return arguments;
}

std::filesystem::path current_executable_directory() {
    const auto executable = os::executable_path();
    return executable ? executable->parent_path() : std::filesystem::path();
}

UpdaterEnvironment UpdaterEnvironment::from_process() {
    UpdaterEnvironment environment;
    std::error_code ec;
    // The error_code overload reports failure without throwing, which lets a fixed folder take
    // over.
    environment.temp_root = std::filesystem::temp_directory_path(ec);
    if (ec) environment.temp_root = "/tmp";
    environment.app_arguments = current_process_arguments();
    environment.install_dir = current_executable_directory();
    // An unset variable leaves system_root empty as an optional, which differs from an empty
    // string.
    if (const char* root = std::getenv("SYSTEMROOT")) environment.system_root = root;
    environment.starter = make_system_installer_starter();
    environment.end_process = [](int code) {
        // _Exit neither flushes stdio buffers nor runs atexit handlers or static destructors, so
        // buffered output has to be flushed first.
        std::fflush(nullptr);
        std::_Exit(code);
    };
    return environment;
}

// The mode is worked out once, from config_ because the parameter has been moved from by then. A
// name that does not parse falls back to Passive.
Updater::Updater(UpdaterConfig config, UpdaterEnvironment environment)
    : config_(std::move(config)), environment_(std::move(environment)) {
    // The settings parser has already refused unknown modes.
    mode_ = parse_install_mode(config_.settings.windows_install_mode).value_or(InstallMode::Passive);
}

std::string Updater::user_agent() const {
    return std::string(kUserAgentProduct) + "/" + std::string(kUpdaterVersion);
}

HttpTimeouts Updater::timeouts() const {
    const auto& limits = config_.settings.limits;
    return {limits.connect_timeout, limits.stall_timeout, limits.transfer_timeout};
}

std::vector<std::string> Updater::platform_keys() const {
    // The namespace qualifier is needed: the bare name would find this member function instead of
    // the free one.
    return updater::platform_keys(environment_.target, environment_.installer_kind);
}

Result<std::optional<AvailableUpdate>> Updater::check() const {
    // An earlier run's installer ran after that run had ended, so the folder it was written into
    // could only go now. Ten minutes leave an installer that is still unpacking itself alone.
    remove_leftover_update_directories(environment_.temp_root, config_.product_name,
                                       std::chrono::minutes(10));
    const auto& limits = config_.settings.limits;
    return check_for_update({config_.settings.endpoints,
                             {user_agent(), limits.manifest_bytes, timeouts()},
                             config_.current_version,
                             platform_keys()});
}

Result<std::vector<std::uint8_t>> Updater::download(const AvailableUpdate& update,
                                                    const DownloadEventSink& on_event) const {
    // The pointer to stopping_ lets stop(), called from another thread, reach a download in
    // progress; the flag is atomic for that reason.
    auto payload = download_release(
        {update.download.url, user_agent(), config_.settings.limits.download_bytes, timeouts(), &stopping_},
        on_event);
    if (!payload) return payload.error();
    // The signature check comes first because it supplies the trusted comment that the binding
    // check reads. The binding then catches a valid signature made for another release, for
    // example 0.5.0 offered as 0.6.0.
    const auto trusted_comment =
        verify_minisign(config_.settings.pubkey, update.download.signature, *payload);
    if (!trusted_comment) return trusted_comment.error();
    if (auto bound = check_release_binding(*trusted_comment, update.manifest.version, update.download.url);
        !bound)
        return bound.error();
    return payload;
}

Result<InstallPlan> Updater::install(const AvailableUpdate& update,
                                     std::span<const std::uint8_t> verified_payload) const {
    // Checked before anything is prepared, so a missing starter leaves no installer behind.
    if (!environment_.starter)
        return make_error("install_failed", "installers cannot be started on this system");
    InstallRequest request;
    request.os = environment_.target.os;
    request.product_name = config_.product_name;
    request.version = update.manifest.version.to_string();
    request.mode = mode_;
    request.app_arguments = environment_.app_arguments;
    request.temp_root = environment_.temp_root;
    request.system_root = environment_.system_root;
    request.install_dir = environment_.install_dir;
    request.max_extracted_bytes = config_.settings.limits.extracted_bytes;
    auto plan = prepare_installation(verified_payload, request);
    if (!plan) return plan.error();
    // The installer has to be started before the process ends, since nothing after end_process
    // runs with the default environment.
    environment_.starter->start(plan->launch);
    if (environment_.end_process) environment_.end_process(0);
    return plan;
}

}  // namespace shell::facilities::updater
