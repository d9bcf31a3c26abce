#pragma once
#include <cstddef>
#include <functional>

#include "shell/result.hpp"

namespace shell::os {

// Runs `work` on a new thread with a stack of `stack_bytes` and waits for it to finish (the
// standard thread has no way to ask for a stack size). Fails only when the thread cannot be
// created.
Result<void> run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> work);

}  // namespace shell::os
