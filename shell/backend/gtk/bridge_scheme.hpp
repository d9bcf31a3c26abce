#pragma once
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "shell/platform/backend.hpp"

namespace shell::gtk {

// The bridge channel: pages POST to "<scheme>://localhost/<command>"; the engine attaches the
// caller's Origin, which the router checks. Answers stream as lines of JSON: events first, then
// {"ok": value} or {"error": {"code", "message"}}.
struct BridgeChannel {
    std::string scheme;
    std::string asset_origin;
    platform::BridgeHandler handler;
    std::function<std::string(WebKitWebView*)> window_label;
    std::function<void(std::function<void()>)> post;  // to the main thread
};

void register_bridge_scheme(WebKitWebContext* context, const BridgeChannel* channel);

// Runs each script at document start in the main frame and in every frame of the asset origin,
// and in no other frame.
void add_bridge_scripts(WebKitUserContentManager* manager, const std::vector<std::string>& scripts,
                        const std::string& asset_origin);

}  // namespace shell::gtk
