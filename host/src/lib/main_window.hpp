#pragma once
#include "shell/window.hpp"

namespace tarvela {

// The only window: the Shell page, label "main".
shell::WindowSpec main_window_spec();

}  // namespace tarvela
