#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace tarvela {

// An http or https address with nothing in it the system's handler could misread (spaces,
// control characters).
bool is_web_address(std::string_view url);

// What the main window does when a page asks for a new window: a web address opens in the
// system's browser, anything else is dropped. The Shell page's own links never get here (the
// opener's page script takes them first); the remote tools' frames, which that script does not
// reach, do.
std::function<void(const std::string& url)> make_new_window_handler();

}  // namespace tarvela
