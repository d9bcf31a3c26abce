#pragma once
// The one place every bridge call passes: parse → unknown command → access refused → bad
// arguments → run → reply. Only the router checks permissions.
#include <memory>

#include "app_core.hpp"

namespace shell::detail {

void route_bridge_call(const std::shared_ptr<AppCore>& core, platform::BridgeRequest request,
                       std::shared_ptr<Responder> responder);

}  // namespace shell::detail
