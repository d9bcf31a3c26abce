#pragma once
#include "shell/result.hpp"

namespace shell::facilities {

// Starts a new instance of this executable, detached from this one.
Result<void> start_new_instance();

}  // namespace shell::facilities
