#pragma once
#include <cstddef>
#include <functional>

#include "shell/result.hpp"

namespace tarvela {

// Runs a function on a new thread with the given stack size and waits for it to finish. Fails
// only when the thread cannot be created.
shell::Result<void> run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> work);

}  // namespace tarvela
