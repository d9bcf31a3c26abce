#pragma once
// Copies the engine's output lines to the host's own standard streams.
#include <cstdio>
#include <string>
#include <string_view>

#include "child_process/command_events.hpp"

namespace tarvela {

// "[ifc-sidecar] ", the line as UTF-8 (invalid bytes become U+FFFD) with its own terminator
// kept, and one line feed.
std::string format_relay_line(std::string_view line);

// Drains the stream until it ends: standard-output lines to `out`, standard-error lines to
// `err`, in the order received. Errors and the engine's end are not reported.
void relay_output(shell::child_process::EventReceiver& events, std::FILE* out, std::FILE* err);

}  // namespace tarvela
