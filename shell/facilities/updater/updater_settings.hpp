#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/result.hpp"

namespace shell::facilities {

// Bounds on what the update endpoint and the download may cost. Whoever serves them is not
// trusted to be reasonable: an endless body or a stalled connection must end in a failure.
struct UpdateLimits {
    std::uint64_t manifest_bytes = 1024 * 1024;
    std::uint64_t download_bytes = 512ull * 1024 * 1024;
    // What a ZIP download may expand to on disk.
    std::uint64_t extracted_bytes = 1024ull * 1024 * 1024;
    // Until the TLS handshake is done.
    std::chrono::seconds connect_timeout{30};
    // No byte arriving for this long ends the transfer.
    std::chrono::seconds stall_timeout{30};
    // A transfer, from its first connection to its last byte, ends after this long whatever its
    // pace: 512 MiB in half an hour is under 300 KiB a second.
    std::chrono::seconds transfer_timeout{1800};
};

struct UpdaterSettings {
    std::vector<std::string> endpoints;
    std::string pubkey;  // base64 of a minisign public key file
    std::string windows_install_mode = "passive";
    UpdateLimits limits;
};

// Endpoints must be HTTPS: there is no switch for plain HTTP. The optional "limits" object takes
// positive integers: manifestBytes, downloadBytes, extractedBytes, connectTimeoutSeconds,
// stallTimeoutSeconds, transferTimeoutSeconds.
Result<UpdaterSettings> parse_updater_settings(const nlohmann::json& section);

}  // namespace shell::facilities
