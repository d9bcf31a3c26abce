/*
 * Empties the shared engine slot before terminating, so a later stop finds nothing and succeeds,
 * even if this one failed.
 */
#include "sidecar_child.hpp"

namespace tarvela {

shell::Result<void> stop_sidecar(SidecarChild& child) {
    std::lock_guard guard(child.lock);
    auto engine = std::move(child.engine);
    if (!engine) return {};
    return engine->terminate();
}

}  // namespace tarvela
