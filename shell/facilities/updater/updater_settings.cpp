#include "updater_settings.hpp"

#include <algorithm>
#include <iterator>

namespace shell::facilities {

namespace {
Error malformed(const std::string& why) {
    return make_error("malformed_facility_settings",
                      "the settings section of facility updater is malformed: " + why);
}

Result<UpdateLimits> parse_limits(const nlohmann::json& object) {
    if (!object.is_object()) return malformed("'limits' must be an object");
    UpdateLimits limits;
    const struct {
        const char* name;
        std::uint64_t* bytes;
        std::chrono::seconds* seconds;
    } fields[] = {
        {"manifestBytes", &limits.manifest_bytes, nullptr},
        {"downloadBytes", &limits.download_bytes, nullptr},
        {"extractedBytes", &limits.extracted_bytes, nullptr},
        {"connectTimeoutSeconds", nullptr, &limits.connect_timeout},
        {"stallTimeoutSeconds", nullptr, &limits.stall_timeout},
        {"transferTimeoutSeconds", nullptr, &limits.transfer_timeout},
    };
    for (const auto& [key, value] : object.items()) {
        const auto field =
            std::find_if(std::begin(fields), std::end(fields), [&](const auto& f) { return key == f.name; });
        if (field == std::end(fields)) return malformed("unknown limit '" + key + "'");
        // A limit of zero would refuse every update; a day is longer than any sane timeout.
        if (!value.is_number_unsigned() || value.get<std::uint64_t>() == 0)
            return malformed("limit '" + key + "' must be a positive integer");
        const auto number = value.get<std::uint64_t>();
        if (field->bytes)
            *field->bytes = number;
        else if (number > 86400)
            return malformed("limit '" + key + "' must be at most 86400 seconds");
        else
            *field->seconds = std::chrono::seconds(number);
    }
    return limits;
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
    // The order of the tests matters, since `get<std::string>()` throws on a value of another
    // type.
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
    // A present `limits` must be an object, so an explicit null is an error and not a request for
    // the defaults.
    if (const auto limits = section.find("limits"); limits != section.end()) {
        auto parsed = parse_limits(*limits);
        if (!parsed) return parsed.error();
        settings.limits = *parsed;
    }
    return settings;
}

}  // namespace shell::facilities
