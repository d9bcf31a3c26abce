/*
 * Implements the page's commands on top of the updater and its registry. A check registers the
 * update it finds and returns a handle; the later commands read that handle from the arguments.
 * Downloading and installing take the entry out of the registry while they work and put it back
 * unless the installation succeeded. Failures travel as error results, and success without data is
 * JSON null.
 */
#include "updater_operations.hpp"

#include <limits>

namespace shell::facilities::updater {
namespace {

using nlohmann::json;

// Accepts only an unsigned JSON integer, so -1, 1.5 and "1" are refused. The value is read as 64
// bits before the range test; otherwise 4294967296 would be cut to 0 rather than rejected.
Result<std::uint32_t> handle_of(const json& args) {
    if (!args.is_object()) return make_error("invalid_arguments", "expected an object with \"rid\"");
    const auto it = args.find("rid");
    if (it == args.end() || !it->is_number_unsigned() ||
        it->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max())
        return make_error("invalid_arguments", "\"rid\" must be an update handle");
    return static_cast<std::uint32_t>(it->get<std::uint64_t>());
}

Error unknown_handle(std::uint32_t handle) {
    return make_error("unknown_update", "no update with handle " + std::to_string(handle) +
                                            " (unknown, closed, installed or in use)");
}

// A missing date or missing notes appear as null, so the keys are present either way.
json describe(const AvailableUpdate& update) {
    const auto& m = update.manifest;
    return {{"currentVersion", update.current_version.to_string()},
            {"version", m.version.to_string()},
            {"date", m.pub_date ? json(*m.pub_date) : json()},
            {"notes", m.notes ? json(*m.notes) : json()},
            {"manifest", m.raw}};
}

// Downloads and checks the update under `handle` unless that was already done.
Result<void> ensure_downloaded(Updater& updater, PendingUpdate& pending, const EventSink& on_event) {
    // A payload from an earlier call is reused, with no network access and no events.
    if (pending.verified_payload) return {};
    auto payload = updater.download(pending.update, [&on_event](const DownloadEvent& event) {
        if (on_event) on_event(event.to_json());
    });
    if (!payload) return payload.error();
    pending.verified_payload = std::move(*payload);
    return {};
}

// The payload must be set, as it is dereferenced unchecked; both callers make sure of that. The
// entry is already out of the registry, so it is owned here and is dropped on success.
CommandResult install_pending(Updater& updater, std::uint32_t handle, PendingUpdate pending) {
    auto plan = updater.install(pending.update, *pending.verified_payload);
    // Only reached when the process did not end; a failed installation keeps the update.
    if (!plan) {
        updater.registry().put_back(handle, std::move(pending));
        return plan.error();
    }
    return json();
}

}  // namespace

CommandResult check_command(Updater& updater, const json&) {
    auto update = updater.check();
    if (!update) return update.error();
    if (!*update) return json();
    // The description is built before the update is moved into the registry, while its fields are
    // still intact.
    auto description = describe(**update);
    description["rid"] = updater.registry().add({std::move(**update), std::nullopt});
    return description;
}

CommandResult download_command(Updater& updater, const json& args, const EventSink& on_event) {
    const auto handle = handle_of(args);
    if (!handle) return handle.error();
    auto pending = updater.registry().take(*handle);
    if (!pending) return unknown_handle(*handle);
    auto downloaded = ensure_downloaded(updater, *pending, on_event);
    // Put back before the result is looked at: after success the entry carries the payload for
    // install_command, after failure the same handle can be tried again.
    updater.registry().put_back(*handle, std::move(*pending));
    if (!downloaded) return downloaded.error();
    return json();
}

CommandResult install_command(Updater& updater, const json& args) {
    const auto handle = handle_of(args);
    if (!handle) return handle.error();
    auto pending = updater.registry().take(*handle);
    if (!pending) return unknown_handle(*handle);
    if (!pending->verified_payload) {
        // The entry was taken only to look at it, so it must go back or the handle would be lost.
        updater.registry().put_back(*handle, std::move(*pending));
        return make_error("not_downloaded", "the update has not been downloaded");
    }
    return install_pending(updater, *handle, std::move(*pending));
}

CommandResult download_and_install_command(Updater& updater, const json& args, const EventSink& on_event) {
    const auto handle = handle_of(args);
    if (!handle) return handle.error();
    auto pending = updater.registry().take(*handle);
    if (!pending) return unknown_handle(*handle);
    // Only a failed download returns the entry here; from then on install_pending is responsible
    // for it.
    if (auto downloaded = ensure_downloaded(updater, *pending, on_event); !downloaded) {
        updater.registry().put_back(*handle, std::move(*pending));
        return downloaded.error();
    }
    return install_pending(updater, *handle, std::move(*pending));
}

CommandResult close_command(Updater& updater, const json& args) {
    const auto handle = handle_of(args);
    if (!handle) return handle.error();
    // An update that another operation has taken is not in the map, so closing it at that moment
    // reports an unknown handle.
    if (!updater.registry().remove(*handle)) return unknown_handle(*handle);
    return json();
}

}  // namespace shell::facilities::updater
