#pragma once
#include <string>
#include <string_view>

namespace shell {

enum class RunEventKind {
    Ready,          // the loop is running; the set-up step follows
    ExitRequested,  // the last window is closing or a quit was asked for
    WindowEvent,    // a window changed state (label says which)
    Exit,           // delivered exactly once, after the last window has closed
};

struct RunEvent {
    RunEventKind kind;
    std::string window_label;  // for window events
    int exit_code = 0;         // for exit requests and the exit event
};

std::string_view to_string(RunEventKind kind);

}  // namespace shell
