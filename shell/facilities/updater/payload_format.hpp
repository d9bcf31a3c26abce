#pragma once
#include <cstdint>
#include <span>

namespace shell::facilities::updater {

enum class PayloadFormat {
    Zip,                // "PK" 03 04 / 05 06 / 07 08
    WindowsExecutable,  // "MZ"
    MsiDatabase,        // compound file D0 CF 11 E0 A1 B1 1A E1
    MakeselfArchive,    // "#!/bin/sh" script with the self-extractor's header
    Unknown,
};

// What a downloaded release is, by its first bytes.
PayloadFormat recognise_payload(std::span<const std::uint8_t> payload);

}  // namespace shell::facilities::updater
