#pragma once
// The shell's tests name the unit tests' scratch directory in their own namespace.
#include "../temp_dir.hpp"

namespace shell::testing {
using test_support::TempDir;
}  // namespace shell::testing
