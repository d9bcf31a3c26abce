#pragma once
#include <string_view>

namespace tarvela {

// Start-up steps stop the program with a fixed message and the underlying error; there is no retry.
[[noreturn]] void fail_startup(std::string_view message, std::string_view detail);

}  // namespace tarvela
