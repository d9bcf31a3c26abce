#pragma once
// The managed state that holds the running local engine, if any.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "shell/result.hpp"

namespace tarvela {

// What the host can do with a started engine: terminate it (consuming the handle).
class EngineHandle {
public:
    virtual ~EngineHandle() = default;
    virtual shell::Result<void> terminate() = 0;
};

struct SidecarChild {
    std::mutex lock;
    std::unique_ptr<EngineHandle> engine;  // empty before the start and after a stop
};

// Takes the engine out of the slot and terminates it under the lock. Nothing to stop is success.
shell::Result<void> stop_sidecar(SidecarChild& child);

}  // namespace tarvela
