#pragma once
// Writing the installer kind into an executable image: the packaging side of
// `current_installer_kind()`.
#include <cstdint>
#include <vector>

#include "platform.hpp"
#include "shell/result.hpp"

namespace shell::facilities::updater {

// The stamp is a 56-byte array that starts with a 24-byte marker; the kind's name follows,
// NUL-padded. The image must hold the marker exactly once ("no_stamp_slot" when it holds none,
// "ambiguous_stamp_slot" when more than one). `None` clears the slot.
Result<void> stamp_installer_kind(std::vector<std::uint8_t>& image, InstallerKind kind);

}  // namespace shell::facilities::updater
