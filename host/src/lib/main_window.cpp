/*
 * Fills in the fixed part of the main window's description; set_up adds the handlers before
 * creating the window.
 */
#include "main_window.hpp"

namespace tarvela {

shell::WindowSpec main_window_spec() {
    shell::WindowSpec spec;
    spec.label = "main";
    spec.page = "index.html";
    spec.title = "Tarvela Desktop";
    spec.inner_size = {1400, 900};
    spec.min_inner_size = shell::LogicalSize{1000, 650};
    return spec;
}

}  // namespace tarvela
