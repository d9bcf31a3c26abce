#include "updater_facility.hpp"

namespace shell::facilities {

Result<void> UpdaterFacility::initialize(const FacilityInit& init) {
    auto parsed = parse_updater_settings(init.settings);
    if (!parsed) return parsed.error();
    settings_ = std::move(*parsed);
    return {};
}

}  // namespace shell::facilities
