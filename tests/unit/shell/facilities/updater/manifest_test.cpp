/*
 * Follows an update manifest from JSON text to a decision, and separately checks the mark that
 * tells a packaged program how it was installed. Parsing yields a version, optional notes and
 * date, and either a map of platforms or one top-level download. The decision takes that result,
 * the running version and an ordered list of platform keys, and gives an update, nothing, or an
 * error code. The installer kind links the two halves: it selects the most specific platform key,
 * and it is what packaging writes into a fixed slot of the executable.
 */
#include "updater/manifest.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "updater/installer_kind_stamp.hpp"
#include "updater/platform.hpp"
#include "updater/rfc3339.hpp"
#include "updater/update_check.hpp"

namespace {

using nlohmann::json;
using namespace shell::facilities::updater;

TEST(ReleaseManifest, ReadsVersionNotesDateAndPlatforms) {
    // With "platforms" present the top-level "url" is ignored entirely: here it is not even a URL
    // and has no signature, yet parsing succeeds. Unknown members are tolerated and stay reachable
    // through the raw document.
    const auto manifest = parse_manifest(json::parse(R"({
        "version": "v0.6.0", "notes": "Correcciones", "pub_date": "2026-12-01T10:00:00Z",
        "platforms": {"windows-x86_64": {"url": "https://u.example.org/a.exe", "signature": "c2ln"}},
        "url": "not used", "extra": 1})"));
    ASSERT_TRUE(manifest) << manifest.error().message;
    EXPECT_EQ(manifest->version.to_string(), "0.6.0");
    EXPECT_EQ(manifest->notes, "Correcciones");
    EXPECT_EQ(manifest->pub_date, "2026-12-01T10:00:00Z");
    ASSERT_TRUE(manifest->platforms);
    EXPECT_EQ(manifest->platforms->at("windows-x86_64").url, "https://u.example.org/a.exe");
    EXPECT_FALSE(manifest->download);
    EXPECT_EQ(manifest->raw.at("extra"), 1);
}

TEST(ReleaseManifest, AcceptsNameForVersionAndATopLevelDownload) {
    // More than one leading "v" is removed from the version, and pre-release and build parts
    // survive. A null note or date counts as absent, not as a wrong type.
    const auto manifest = parse_manifest(json::parse(R"({
        "name": "vv1.2.3-rc.1+7", "notes": null, "pub_date": null,
        "url": "https://u.example.org/setup.exe", "signature": "c2ln"})"));
    ASSERT_TRUE(manifest) << manifest.error().message;
    EXPECT_EQ(manifest->version.to_string(), "1.2.3-rc.1+7");
    EXPECT_FALSE(manifest->notes);
    EXPECT_FALSE(manifest->pub_date);
    ASSERT_TRUE(manifest->download);
    EXPECT_EQ(manifest->download->url, "https://u.example.org/setup.exe");
}

TEST(ReleaseManifest, RejectsInvalidManifests) {
    // One bad value rejects the whole manifest. That includes an optional field of the wrong type,
    // a date that does not exist such as 30 February, and a malformed entry for a platform nobody
    // asked for, as in the last case. Only a lowercase "v" is accepted before the version, and a
    // download needs both its URL and its signature.
    const char* cases[] = {
        R"([])",
        R"({"url": "https://u.example.org/a", "signature": "s"})",
        R"({"version": 6, "url": "https://u.example.org/a", "signature": "s"})",
        R"({"version": "0.6", "url": "https://u.example.org/a", "signature": "s"})",
        R"({"version": "V0.6.0", "url": "https://u.example.org/a", "signature": "s"})",
        R"({"version": "0.6.0", "notes": 3, "url": "https://u.example.org/a", "signature": "s"})",
        R"({"version": "0.6.0", "pub_date": "1 Dec 2026", "url": "https://u.example.org/a", "signature": "s"})",
        R"({"version": "0.6.0", "pub_date": "2026-02-30T10:00:00Z", "url": "https://u.example.org/a", "signature": "s"})",
        R"({"version": "0.6.0"})",
        R"({"version": "0.6.0", "url": "https://u.example.org/a"})",
        R"({"version": "0.6.0", "signature": "s"})",
        R"({"version": "0.6.0", "url": "not a url", "signature": "s"})",
        R"({"version": "0.6.0", "platforms": []})",
        R"({"version": "0.6.0", "platforms": {"linux-x86_64": {"url": "https://u.example.org/a"}}})",
        R"({"version": "0.6.0", "platforms": {"linux-x86_64": {"url": "https://u.example.org/a", "signature": "s"},
                                              "other": "x"}})",
    };
    for (const char* text : cases) {
        // Every text here is well-formed JSON, so json::parse does not throw and the rejection
        // comes from the manifest rules.
        const auto manifest = parse_manifest(json::parse(text));
        ASSERT_FALSE(manifest) << text;
        EXPECT_EQ(manifest.error().code, "invalid_manifest") << text;
    }
}

TEST(Rfc3339, AcceptsInternetDateTimesOnly) {
    // Lowercase separators, a leap second of 60 and 29 February in a leap year are all valid.
    for (const char* good : {"2026-12-01T10:00:00Z", "2026-12-01t10:00:00z", "2024-02-29T23:59:60.123+01:00",
                             "2026-12-01T10:00:00-05:30"})
        EXPECT_TRUE(is_rfc3339_date_time(good)) << good;
    // The near misses each break one rule: a space instead of the T, no offset, hour 24, a dot
    // without digits after it, an offset without its colon, trailing text, a two-digit year. 29
    // February 2025 fails because that year is not a leap year.
    for (const char* bad :
         {"", "2026-12-01", "2026-12-01 10:00:00Z", "2026-12-01T10:00:00", "2026-13-01T10:00:00Z",
          "2025-02-29T10:00:00Z", "2026-12-01T24:00:00Z", "2026-12-01T10:00:00.Z", "2026-12-01T10:00:00+0100",
          "2026-12-01T10:00:00Zjunk", "26-12-01T10:00:00Z"})
        EXPECT_FALSE(is_rfc3339_date_time(bad)) << bad;
}

TEST(PlatformKeys, InstallerKindFirstThenTheBareTarget) {
    const Target windows{OsFamily::Windows, "x86_64"};
    const Target linux_target{OsFamily::Linux, "x86_64"};
    // The order is the lookup order, so the key naming the installer kind must come first.
    // Reversed, a manifest offering both would hand out the generic download.
    EXPECT_EQ(platform_keys(windows, InstallerKind::Nsis),
              (std::vector<std::string>{"windows-x86_64-nsis", "windows-x86_64"}));
    EXPECT_EQ(platform_keys(windows, InstallerKind::Msi),
              (std::vector<std::string>{"windows-x86_64-msi", "windows-x86_64"}));
    // Without a known kind there is only the bare target. No key with an empty suffix is produced.
    EXPECT_EQ(platform_keys(windows, InstallerKind::None), (std::vector<std::string>{"windows-x86_64"}));
    EXPECT_EQ(platform_keys(linux_target, InstallerKind::Makeself),
              (std::vector<std::string>{"linux-x86_64-makeself", "linux-x86_64"}));
}

// The outcome of the check for one manifest, against the running version 0.5.9 as a Windows
// setup-program build.
std::string decide(const char* manifest_text) {
    // Failures at either stage are flattened to their error code, so that one string can stand for
    // each outcome in the table below.
    auto manifest = parse_manifest(json::parse(manifest_text));
    if (!manifest) return manifest.error().code;
    const auto keys = platform_keys({OsFamily::Windows, "x86_64"}, InstallerKind::Nsis);
    auto update = decide_update(std::move(*manifest), *shell::SemVer::parse("0.5.9"), keys);
    if (!update) return update.error().code;
    // The result has two layers: the outer one says whether the decision succeeded, the inner one
    // whether there is an update. An empty inner value means success with nothing to install.
    return *update ? (*update)->download.url : "none";
}

TEST(UpdateDecision, LooksUpThePlatformBeforeComparingVersions) {
    // Versions compare by number, so 0.5.10 is newer than 0.5.9 although it sorts earlier as text.
    // A manifest with a top-level download needs no platform key. An empty platforms object is a
    // valid manifest, unlike an array, and fails only at the lookup.
    const struct {
        const char* manifest;
        const char* outcome;
    } cases[] = {
        {R"({"version": "0.5.9", "url": "https://u/a", "signature": "s"})", "none"},
        {R"({"version": "v0.5.9", "url": "https://u/a", "signature": "s"})", "none"},
        {R"({"version": "0.5.10", "url": "https://u/a", "signature": "s"})", "https://u/a"},
        {R"({"version": "0.6.0", "platforms": {"windows-x86_64": {"url": "https://u/bare", "signature": "s"}}})",
         "https://u/bare"},
        {R"({"version": "0.6.0", "platforms": {"windows-x86_64": {"url": "https://u/bare", "signature": "s"},
                                               "windows-x86_64-nsis": {"url": "https://u/nsis", "signature": "s"}}})",
         "https://u/nsis"},
        {R"({"version": "0.6.0", "platforms": {"linux-x86_64": {"url": "https://u/l", "signature": "s"}}})",
         "platform_not_found"},
        // no matching key fails even when the version is not newer
        {R"({"version": "0.5.0", "platforms": {"darwin-aarch64": {"url": "https://u/m", "signature": "s"}}})",
         "platform_not_found"},
        {R"({"version": "0.5.0", "platforms": {}})", "platform_not_found"},
    };
    for (const auto& c : cases) EXPECT_EQ(decide(c.manifest), c.outcome) << c.manifest;
}

TEST(InstallerKindStamp, NamesTheKindAndIsFoundOnceInTheExecutable) {
    // The explicit lengths keep the zero bytes in the views. They are padding and are ignored
    // after the name, while a slot of nothing but zeros, or an unknown name, means no kind.
    EXPECT_EQ(parse_installer_kind(std::string_view("nsis\0\0\0", 7)), InstallerKind::Nsis);
    EXPECT_EQ(parse_installer_kind("msi"), InstallerKind::Msi);
    EXPECT_EQ(parse_installer_kind("makeself"), InstallerKind::Makeself);
    EXPECT_EQ(parse_installer_kind(std::string_view("\0\0", 2)), InstallerKind::None);
    EXPECT_EQ(parse_installer_kind("deb"), InstallerKind::None);
    // Not stamped: this test program was never packaged.
    EXPECT_EQ(current_installer_kind(), InstallerKind::None);

    // Packaging finds the slot by its prefix, which must occur exactly once.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    // Works on a copy of the running program in memory, so the file on disk is not changed.
    std::string bytes(std::filesystem::file_size(exe), '\0');
    std::ifstream(exe, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const std::string_view image = bytes;
    // The prefix is joined from two pieces at run time. Written as one literal it would itself be
    // stored in this program, and the search would find it twice.
    const std::string prefix = std::string("@@SHELL-INSTALLER") + "-KIND@@";
    const auto first = image.find(prefix);
    // The offsets below are computed from this position, so the test cannot continue without it.
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(image.find(prefix, first + 1), std::string::npos);

    // Stamping this very image fills the slot the running code reads.
    std::vector<std::uint8_t> stamped(bytes.begin(), bytes.end());
    // Stamps the copied image, using the name that is checked for just below.
    ASSERT_TRUE(stamp_installer_kind(stamped, InstallerKind::Makeself));
    const auto slot = first + prefix.size();
    // Nine bytes are compared, the eight letters and the first zero of the padding, so a longer
    // name would not pass.
    EXPECT_EQ(std::string(stamped.begin() + slot, stamped.begin() + slot + 9), std::string("makeself\0", 9));
    EXPECT_EQ(std::string(stamped.begin(), stamped.begin() + slot), bytes.substr(0, slot));
    // The slot is 32 bytes wide. Together with the check above, this shows that nothing before or
    // after it changed and that the image kept its length.
    EXPECT_EQ(std::string(stamped.begin() + slot + 32, stamped.end()), bytes.substr(slot + 32));
}

TEST(InstallerKindStamp, PackagingWritesTheKindOverTheSlotOnly) {
    // Split for the same reason as in the previous test: a whole literal here would put a second
    // marker into the program that test searches.
    const std::string marker = std::string("@@SHELL-INSTALLER") + "-KIND@@";
    const std::string slot = marker + std::string(32, '\0');
    const auto image = [](const std::string& text) {
        return std::vector<std::uint8_t>(text.begin(), text.end());
    };
    const auto text = [](const std::vector<std::uint8_t>& bytes) {
        return std::string(bytes.begin(), bytes.end());
    };
    // Builds the expected slot: the marker, the name, and zeros up to 32 bytes. For "makeself"
    // that is 8 letters and 24 zeros.
    const auto filled = [&](const std::string& kind) {
        return marker + kind + std::string(32 - kind.size(), '\0');
    };

    // Stamping again must clear the remainder of a longer earlier name: writing "msi" over
    // "makeself" without padding would leave "msieself". A marker followed by only 3 of its 32
    // bytes does not count as a slot, and two slots are refused because neither can be preferred.
    const struct {
        const char* name;
        std::string before;
        InstallerKind kind;
        std::string after;  // empty: refused with `code`
        const char* code;
    } cases[] = {
        {"fresh slot", "ELF" + slot + "tail", InstallerKind::Makeself, "ELF" + filled("makeself") + "tail",
         ""},
        {"stamped again, shorter", filled("makeself"), InstallerKind::Msi, filled("msi"), ""},
        {"cleared", filled("nsis") + "x", InstallerKind::None, slot + "x", ""},
        {"no slot", "plain bytes", InstallerKind::Nsis, "", "no_stamp_slot"},
        {"slot cut short at the end", "x" + marker + "abc", InstallerKind::Nsis, "", "no_stamp_slot"},
        {"two slots", slot + slot, InstallerKind::Nsis, "", "ambiguous_stamp_slot"},
    };
    for (const auto& c : cases) {
        auto bytes = image(c.before);
        const auto stamped = stamp_installer_kind(bytes, c.kind);
        if (c.after.empty()) {
            ASSERT_FALSE(stamped) << c.name;
            EXPECT_EQ(stamped.error().code, c.code) << c.name;
            // A refused image must be left exactly as it was, since stamping works in place on the
            // caller's bytes.
            EXPECT_EQ(text(bytes), c.before) << c.name;
        } else {
            ASSERT_TRUE(stamped) << c.name;
            EXPECT_EQ(text(bytes), c.after) << c.name;
            // Reads the slot back through the parser, which shows that what is written is also
            // understood, including the all-zero slot for no kind.
            EXPECT_EQ(parse_installer_kind(text(bytes).substr(text(bytes).find(marker) + marker.size(), 32)),
                      c.kind)
                << c.name;
        }
    }
}

}  // namespace
