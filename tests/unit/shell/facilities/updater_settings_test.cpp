#include "updater/updater_settings.hpp"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

TEST(UpdaterSettings, AcceptsTheConfiguredSection) {
    auto parsed = shell::facilities::parse_updater_settings(json::parse(R"({
        "endpoints": ["https://updates.example.org/descargas/latest.json"],
        "pubkey": "dW50cnVzdGVk", "windows": {"installMode": "passive"}})"));
    ASSERT_TRUE(parsed) << parsed.error().message;
    EXPECT_EQ(parsed->endpoints.front(), "https://updates.example.org/descargas/latest.json");
    EXPECT_EQ(parsed->windows_install_mode, "passive");
}

TEST(UpdaterSettings, RejectsMalformedSections) {
    const char* cases[] = {
        R"(null)",
        R"({"pubkey": "k"})",
        R"({"endpoints": [], "pubkey": "k"})",
        R"({"endpoints": ["http://updates.example.org/latest.json"], "pubkey": "k"})",
        R"({"endpoints": [42], "pubkey": "k"})",
        R"({"endpoints": ["https://u.example.org/l.json"]})",
        R"({"endpoints": ["https://u.example.org/l.json"], "pubkey": ""})",
        R"({"endpoints": ["https://u.example.org/l.json"], "pubkey": "k", "windows": {"installMode": "loud"}})",
    };
    for (const char* text : cases) {
        auto parsed = shell::facilities::parse_updater_settings(json::parse(text));
        ASSERT_FALSE(parsed) << text;
        EXPECT_EQ(parsed.error().code, "malformed_facility_settings") << text;
    }
}

}  // namespace
