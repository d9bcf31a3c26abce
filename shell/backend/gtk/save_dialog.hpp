#pragma once
#include <functional>
#include <optional>
#include <string>

namespace shell::gtk {

// Opens the system's save-file dialog with no owner, title, filters or starting folder and
// returns at once; choosing an existing file asks before replacing it; the main loop keeps running while it
// is open, and several can be open. `done` runs on the main thread with the chosen path, or nothing when the
// user cancelled.
void show_save_dialog(const std::string& preset_name, std::function<void(std::optional<std::string>)> done);

}  // namespace shell::gtk
