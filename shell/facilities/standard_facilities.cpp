#include "standard_facilities.hpp"

#include "child_process/child_process_facility.hpp"
#include "dialog/dialog_facility.hpp"
#include "opener/opener_facility.hpp"
#include "process/process_facility.hpp"
#include "updater/updater_facility.hpp"

namespace shell::facilities {

std::unique_ptr<Facility> make_standard_facility(std::string_view name) {
    if (name == "opener") return std::make_unique<OpenerFacility>();
    if (name == "child-process") return std::make_unique<ChildProcessFacility>();
    if (name == "dialog") return std::make_unique<DialogFacility>();
    if (name == "updater") return std::make_unique<UpdaterFacility>();
    if (name == "process") return std::make_unique<ProcessFacility>();
    return nullptr;
}

}  // namespace shell::facilities
