#pragma once
// The one place that tells the systems apart at compile time: portable code branches on these
// constants (with `if constexpr` where a branch names something one system lacks) instead of
// testing the compiler's system macros.
#include <string_view>

namespace shell::os {

#if defined(_WIN32)
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

// The suffix executables carry on this system ("" or ".exe").
inline constexpr std::string_view kExecutableSuffix = kWindows ? ".exe" : "";

}  // namespace shell::os
