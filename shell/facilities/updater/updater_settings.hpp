#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/result.hpp"

namespace shell::facilities {

struct UpdaterSettings {
    std::vector<std::string> endpoints;
    std::string pubkey;  // base64 of a minisign public key file
    std::string windows_install_mode = "passive";
};

// Endpoints must be HTTPS: there is no switch for plain HTTP.
Result<UpdaterSettings> parse_updater_settings(const nlohmann::json& section);

}  // namespace shell::facilities
