#include "sidecar_relay.hpp"

#include "shell/utf8.hpp"

namespace tarvela {

std::string format_relay_line(std::string_view line) {
    return "[ifc-sidecar] " + shell::utf8_lossy(line) + "\n";
}

void relay_output(shell::child_process::EventReceiver& events, std::FILE* out, std::FILE* err) {
    using Kind = shell::child_process::CommandEvent::Kind;
    while (auto event = events.recv()) {
        if (event->kind != Kind::Stdout && event->kind != Kind::Stderr) continue;
        std::FILE* stream = event->kind == Kind::Stdout ? out : err;
        const std::string text = format_relay_line(event->data);
        // A windowed host usually has no streams attached; what cannot be written is dropped.
        (void)std::fwrite(text.data(), 1, text.size(), stream);
        (void)std::fflush(stream);
    }
}

}  // namespace tarvela
