#pragma once
// The application context: every build-time setting, compiled into the executable by the
// context generator and handed to the builder once. Nothing here is read at run time from disk.
#include <cstdint>
#include <span>
#include <string_view>

#include "shell/assets.hpp"
#include "shell/semver.hpp"

namespace shell {

struct PackageInfo {
    std::string_view name;
    SemVer version;
    std::string_view authors;
    std::string_view description;
    std::string_view short_name;
};

struct WindowIcon {
    std::span<const std::uint8_t> rgba;  // width * height * 4 bytes, row-major, straight alpha
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

enum class HashKind { Script, Style };

struct HashSource {
    HashKind kind;
    std::string_view value;  // "'sha256-<base64>'"
};

struct FacilitySettings {
    std::string_view facility;  // "updater"
    std::string_view json;      // the section as JSON text
};

struct SecuritySettings {
    std::string_view content_security_policy;  // empty: none
    bool isolation_frame = false;
};

struct BundleSettings {
    std::span<const std::string_view> icons;
    std::span<const std::string_view> external_binaries;
};

struct AppConfig {
    std::string_view product_name;
    std::string_view version;
    std::string_view identifier;
    bool global_bridge = false;
    SecuritySettings security;
    BundleSettings bundle;
    std::span<const FacilitySettings> facilities;

    // The JSON text of a facility's settings section, or empty when it has none.
    std::string_view facility_settings(std::string_view facility) const {
        for (const auto& f : facilities)
            if (f.facility == facility) return f.json;
        return {};
    }
};

struct BridgeScript {
    std::string_view name;    // "core", "updater", ...
    std::string_view source;  // JavaScript run at document start in the application's pages
};

struct Context {
    AppConfig config;
    PackageInfo package;
    WindowIcon default_window_icon;
    AssetTable assets;
    std::span<const HashSource> script_hashes;
    // The access table resolved at build time from the permission definitions and capabilities.
    std::string_view access_table_json;
    std::span<const BridgeScript> bridge_scripts;
    // The facilities the application is built with, in order: the builder registers exactly
    // these (none are checked when the list is empty).
    std::span<const std::string_view> facility_names;
};

}  // namespace shell
