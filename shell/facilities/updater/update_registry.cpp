/*
 * Stores pending updates by handle, with one mutex guarding both the map and the counter. The lock
 * is held only for the map access, not while a taken update is worked on.
 */
#include "update_registry.hpp"

namespace shell::facilities::updater {

std::uint32_t UpdateRegistry::add(PendingUpdate update) {
    std::lock_guard lock(mutex_);
    // Removing an update does not free its number for the next one.
    const auto handle = next_++;
    updates_.emplace(handle, std::move(update));
    return handle;
}

std::optional<PendingUpdate> UpdateRegistry::take(std::uint32_t handle) {
    std::lock_guard lock(mutex_);
    const auto it = updates_.find(handle);
    if (it == updates_.end()) return std::nullopt;
    auto update = std::move(it->second);
    updates_.erase(it);
    return update;
}

void UpdateRegistry::put_back(std::uint32_t handle, PendingUpdate update) {
    std::lock_guard lock(mutex_);
    updates_.insert_or_assign(handle, std::move(update));
}

bool UpdateRegistry::remove(std::uint32_t handle) {
    std::lock_guard lock(mutex_);
    return updates_.erase(handle) == 1;
}

}  // namespace shell::facilities::updater
