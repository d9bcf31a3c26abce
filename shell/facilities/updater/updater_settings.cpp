#include "updater_settings.hpp"

namespace shell::facilities {

namespace {
Error malformed(const std::string& why) {
    return make_error("malformed_facility_settings", "the settings section of facility updater is malformed: " + why);
}
}  // namespace

Result<UpdaterSettings> parse_updater_settings(const nlohmann::json& section) {
    if (!section.is_object()) return malformed("expected an object");
    UpdaterSettings settings;
    const auto endpoints = section.find("endpoints");
    if (endpoints == section.end() || !endpoints->is_array() || endpoints->empty())
        return malformed("'endpoints' must be a non-empty array");
    for (const auto& endpoint : *endpoints) {
        if (!endpoint.is_string()) return malformed("every endpoint must be a string");
        auto url = endpoint.get<std::string>();
        if (url.rfind("https://", 0) != 0) return malformed("endpoint '" + url + "' is not an HTTPS URL");
        settings.endpoints.push_back(std::move(url));
    }
    const auto pubkey = section.find("pubkey");
    if (pubkey == section.end() || !pubkey->is_string() || pubkey->get<std::string>().empty())
        return malformed("'pubkey' must be a non-empty string");
    settings.pubkey = pubkey->get<std::string>();
    if (const auto windows = section.find("windows"); windows != section.end()) {
        if (!windows->is_object()) return malformed("'windows' must be an object");
        if (const auto mode = windows->find("installMode"); mode != windows->end()) {
            if (!mode->is_string()) return malformed("'windows.installMode' must be a string");
            settings.windows_install_mode = mode->get<std::string>();
            // Passive (progress only, no questions) is the one mode the installers support.
            if (settings.windows_install_mode != "passive")
                return malformed("unknown 'windows.installMode' " + settings.windows_install_mode);
        }
    }
    return settings;
}

}  // namespace shell::facilities
