#include "new_instance.hpp"

#include "shell/os/detached.hpp"
#include "shell/os/self.hpp"

namespace shell::facilities {

Result<void> start_new_instance() {
    auto executable = os::executable_path();
    if (!executable) return make_error("restart_failed", "cannot find this executable");
    // The same arguments again; the program itself is named by its full path.
    auto arguments = os::own_arguments();
    if (!arguments.empty()) arguments.erase(arguments.begin());
    // Detached: the new instance must not end with this one.
    if (auto started = os::start_detached({*executable, std::move(arguments)}); !started)
        return make_error("restart_failed", "cannot start a new instance: " + started.error().message);
    return {};
}

}  // namespace shell::facilities
