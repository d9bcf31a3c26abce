#include "standard_facilities.hpp"

#include "child_process/child_process_facility.hpp"
#include "dialog/dialog_facility.hpp"
#include "opener/opener_facility.hpp"
#include "process/process_facility.hpp"
#include "updater/updater_facility.hpp"

namespace shell::facilities {

std::unique_ptr<Facility> make_standard_facility(std::string_view name) {
    if (name == "opener") return make_opener();
    if (name == "child-process") return make_child_process();
    if (name == "dialog") return make_dialog();
    if (name == "updater") return make_updater();
    if (name == "process") return make_process();
    return nullptr;
}

}  // namespace shell::facilities
