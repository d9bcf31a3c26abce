#pragma once
// The updates a page holds between check and install, each under a numeric handle.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "update_check.hpp"

namespace shell::facilities::updater {

struct PendingUpdate {
    AvailableUpdate update;
    // The download, once its signature has been checked.
    std::optional<std::vector<std::uint8_t>> verified_payload;
};

class UpdateRegistry {
public:
    std::uint32_t add(PendingUpdate update);
    // Takes the update out while an operation works on it, so that a second operation on the
    // same handle cannot run at the same time; `put_back` returns it under the same handle.
    std::optional<PendingUpdate> take(std::uint32_t handle);
    void put_back(std::uint32_t handle, PendingUpdate update);
    bool remove(std::uint32_t handle);

private:
    std::mutex mutex_;
    std::uint32_t next_ = 1;
    std::map<std::uint32_t, PendingUpdate> updates_;
};

}  // namespace shell::facilities::updater
