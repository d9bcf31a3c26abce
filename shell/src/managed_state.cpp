/*
 * Holds one shared value per type behind a mutex. Registering a type twice, or reporting one as
 * missing, ends the process.
 */
#include "shell/managed_state.hpp"

#include <cstdio>
#include <cstdlib>

namespace shell {

void StateRegistry::insert(std::type_index key, const char* type_name, std::shared_ptr<void> value) {
    std::lock_guard lock(mutex_);
    if (!values_.emplace(key, std::move(value)).second) {
        std::fprintf(stderr, "state for type %s is already managed\n", type_name);
        std::abort();
    }
}

std::shared_ptr<void> StateRegistry::find(std::type_index key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    // The caller gets its own shared_ptr, so the value stays alive after the lock is released.
    return it == values_.end() ? nullptr : it->second;
}

void StateRegistry::missing(const char* type_name) {
    std::fprintf(stderr, "state for type %s is not managed; register it on the builder\n", type_name);
    std::abort();
}

}  // namespace shell
