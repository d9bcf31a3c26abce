#pragma once
// The facilities that need nothing from the application, made by name, so that an application
// names them only in the list it is built with (shell_add_context's FACILITIES).
#include <memory>
#include <string_view>

#include "shell/facility.hpp"

namespace shell::facilities {

// "opener", "child-process", "dialog", "updater", "process"; nothing for any other name.
std::unique_ptr<Facility> make_standard_facility(std::string_view name);

}  // namespace shell::facilities
