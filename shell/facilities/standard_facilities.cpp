/*
 * Maps a facility name to an owned object by exact, case-sensitive comparison, either through a
 * command module's make() or by constructing the class directly. An unknown name gives a null
 * pointer, which the caller must check for.
 */
#include "standard_facilities.hpp"

#include "child_process/child_process_facility.hpp"
#include "dialog_commands.hpp"
#include "opener_commands.hpp"
#include "process_commands.hpp"
#include "updater/updater_facility.hpp"

namespace shell::facilities {

std::unique_ptr<Facility> make_standard_facility(std::string_view name) {
    if (name == "opener") return opener_commands::make();
    if (name == "child-process") return std::make_unique<ChildProcessFacility>();
    if (name == "dialog") return dialog_commands::make();
    if (name == "updater") return std::make_unique<UpdaterFacility>();
    if (name == "process") return process_commands::make();
    return nullptr;
}

}  // namespace shell::facilities
