/*
 * Feeds JSON text through nlohmann::json into parse_updater_settings and checks the result it
 * hands back. One test reads accepted sections field by field, once without limits and once with
 * them. The other runs a table of sections that are valid JSON but break a rule of the settings,
 * and expects the same error code for each.
 */
#include "updater/updater_settings.hpp"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

TEST(UpdaterSettings, AcceptsTheConfiguredSection) {
    auto parsed = shell::facilities::parse_updater_settings(json::parse(R"({
        "endpoints": ["https://updates.example.org/descargas/latest.json"],
        "pubkey": "dW50cnVzdGVk", "windows": {"installMode": "passive"}})"));
    // A fatal check, since the lines below dereference the result and call front() on its
    // endpoints; on failure the parser's own message is shown.
    ASSERT_TRUE(parsed) << parsed.error().message;
    EXPECT_EQ(parsed->endpoints.front(), "https://updates.example.org/descargas/latest.json");
    EXPECT_EQ(parsed->windows_install_mode, "passive");
    // Without "limits" the defaults hold: 1 MiB of manifest, time-outs of 30 s, half an hour for a
    // whole transfer.
    EXPECT_EQ(parsed->limits.manifest_bytes, 1024u * 1024);
    EXPECT_EQ(parsed->limits.stall_timeout, std::chrono::seconds(30));
    EXPECT_EQ(parsed->limits.transfer_timeout, std::chrono::seconds(1800));

    // The six limits get different numbers, so two fields read from each other's key would show
    // up. This section also leaves out "windows", which is therefore optional.
    parsed = shell::facilities::parse_updater_settings(json::parse(R"({
        "endpoints": ["https://u.example.org/l.json"], "pubkey": "k",
        "limits": {"manifestBytes": 2048, "downloadBytes": 5000000, "extractedBytes": 9000000,
                   "connectTimeoutSeconds": 5, "stallTimeoutSeconds": 7, "transferTimeoutSeconds": 600}})"));
    ASSERT_TRUE(parsed) << parsed.error().message;
    EXPECT_EQ(parsed->limits.manifest_bytes, 2048u);
    EXPECT_EQ(parsed->limits.download_bytes, 5000000u);
    EXPECT_EQ(parsed->limits.extracted_bytes, 9000000u);
    EXPECT_EQ(parsed->limits.connect_timeout, std::chrono::seconds(5));
    EXPECT_EQ(parsed->limits.stall_timeout, std::chrono::seconds(7));
    EXPECT_EQ(parsed->limits.transfer_timeout, std::chrono::seconds(600));
}

TEST(UpdaterSettings, RejectsMalformedSections) {
    // Each entry after null breaks one rule: a key left out, an empty list or key, a plain http
    // endpoint, a value of the wrong type, or a number out of range. 86401 is one second more than
    // a day, and "uploadBytes" shows that an unknown limit is refused instead of ignored.
    const char* cases[] = {
        R"(null)",
        R"({"pubkey": "k"})",
        R"({"endpoints": [], "pubkey": "k"})",
        R"({"endpoints": ["http://updates.example.org/latest.json"], "pubkey": "k"})",
        R"({"endpoints": [42], "pubkey": "k"})",
        R"({"endpoints": ["https://u.example.org/l.json"]})",
        R"({"endpoints": ["https://u.example.org/l.json"], "pubkey": ""})",
        R"({"endpoints": ["https://u.example.org/l.json"], "pubkey": "k", "windows": {"installMode": "loud"}})",
        R"({"endpoints": ["https://u.example.org/l.json"], "pubkey": "k", "limits": []})",
        R"({"endpoints": ["https://u.example.org/l.json"], "pubkey": "k", "limits": {"downloadBytes": 0}})",
        R"({"endpoints": ["https://u.example.org/l.json"], "pubkey": "k", "limits": {"downloadBytes": -1}})",
        R"({"endpoints": ["https://u.example.org/l.json"], "pubkey": "k", "limits": {"downloadBytes": "1 MiB"}})",
        R"({"endpoints": ["https://u.example.org/l.json"], "pubkey": "k", "limits": {"downloadBytes": 1.5}})",
        R"({"endpoints": ["https://u.example.org/l.json"], "pubkey": "k", "limits": {"stallTimeoutSeconds": 86401}})",
        R"({"endpoints": ["https://u.example.org/l.json"], "pubkey": "k", "limits": {"uploadBytes": 1}})",
        R"({"endpoints": ["https://u.example.org/l.json"], "pubkey": "k", "limits": {"transferTimeoutSeconds": 0}})",
    };
    for (const char* text : cases) {
        auto parsed = shell::facilities::parse_updater_settings(json::parse(text));
        // The text is printed because the loop gives no other hint of which entry was accepted.
        ASSERT_FALSE(parsed) << text;
        EXPECT_EQ(parsed.error().code, "malformed_facility_settings") << text;
    }
}

}  // namespace
