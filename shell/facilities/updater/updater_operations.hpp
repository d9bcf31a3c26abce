#pragma once
// The updater's page-callable operations over JSON, ready for the bridge. The JSON shapes are in
// README.md. They block until done, so the bridge runs them off the page's thread; the event
// sink is called on that same thread, one event at a time, and the bridge forwards each event to
// the page in order.
#include <functional>

#include <nlohmann/json.hpp>

#include "shell/commands.hpp"
#include "updater.hpp"

namespace shell::facilities::updater {

using EventSink = std::function<void(const nlohmann::json&)>;

CommandResult check_command(Updater& updater, const nlohmann::json& args);
CommandResult download_command(Updater& updater, const nlohmann::json& args, const EventSink& on_event);
CommandResult install_command(Updater& updater, const nlohmann::json& args);
CommandResult download_and_install_command(Updater& updater, const nlohmann::json& args,
                                           const EventSink& on_event);
CommandResult close_command(Updater& updater, const nlohmann::json& args);

}  // namespace shell::facilities::updater
