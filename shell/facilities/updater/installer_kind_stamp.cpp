#include "installer_kind_stamp.hpp"

#include <algorithm>
#include <string>

namespace shell::facilities::updater {
namespace {

// Put together at run time: a literal copy of the marker in this code would be a second match
// in any executable that links it.
std::string marker() {
    return std::string("@@SHELL-INSTALLER") + "-KIND@@";
}

}  // namespace

Result<void> stamp_installer_kind(std::vector<std::uint8_t>& image, InstallerKind kind) {
    const auto needle = marker();
    const auto search = [&](auto from) {
        return std::search(from, image.end(), needle.begin(), needle.end());
    };
    const auto found = search(image.begin());
    if (found == image.end() || image.end() - found < static_cast<std::ptrdiff_t>(kInstallerKindStampSize))
        return make_error("no_stamp_slot", "the executable has no installer-kind slot");
    if (search(found + 1) != image.end())
        return make_error("ambiguous_stamp_slot", "the executable has more than one installer-kind slot");
    const auto name = installer_kind_name(kind);
    const auto slot = found + static_cast<std::ptrdiff_t>(kInstallerKindMarkerSize);
    std::fill(slot, found + static_cast<std::ptrdiff_t>(kInstallerKindStampSize), std::uint8_t{0});
    std::copy(name.begin(), name.end(), slot);
    return {};
}

}  // namespace shell::facilities::updater
