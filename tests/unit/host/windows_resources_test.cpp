// Checks the .res compiled from host/windows/tarvela-desktop.rc: what Explorer's properties
// page, the taskbar and the loader will see in the Windows executable.

#include "icon_formats.hpp"
#include "res_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tarvela::test {
namespace {

constexpr std::uint16_t kEnglishUs = 0x0409;  // LANG_ENGLISH, SUBLANG_ENGLISH_US (1033)
constexpr std::uint16_t kAppIconGroup = 32512;

// Parsed on the first call and kept for the rest of the run, so references and pointers into the
// records stay valid across tests. If parsing throws, the next call tries again, and each test
// that needs the file fails with the message.
const std::vector<ResourceRecord>& resources() {
    static const std::vector<ResourceRecord> records = parse_res(read_binary_file(TARVELA_RES_FILE));
    return records;
}

// Throws instead of returning null, so callers can use the result at once and a missing resource
// fails the test by name.
const ResourceRecord& resource(std::uint16_t type, std::uint16_t name) {
    const ResourceRecord* found = find_resource(resources(), type, name);
    if (found == nullptr) {
        throw std::runtime_error("no resource of type " + std::to_string(type) + " named " +
                                 std::to_string(name));
    }
    return *found;
}

// The quotes keep a string id "1" apart from the ordinal 1 in the inventory comparison.
std::string describe(const ResId& id) {
    if (const auto* ordinal = std::get_if<std::uint16_t>(&id)) return std::to_string(*ordinal);
    return "\"" + ascii(std::get<std::u16string>(id)) + "\"";
}

// The version as the application has it: the configuration document's.
struct ConfiguredVersion {
    std::string text;
    std::uint32_t ms = 0;  // major << 16 | minor
    std::uint32_t ls = 0;  // patch << 16
};

// The pattern is not tied to the end of the text, so a suffix stays in text but not in the
// numbers: 1.2.3-beta gives ms 0x00010002 and ls 0x00030000.
ConfiguredVersion configured_version() {
    std::ifstream in(TARVELA_CONFIG_FILE);
    const std::string text = nlohmann::json::parse(in).at("version").get<std::string>();
    std::smatch parts;
    if (!std::regex_search(text, parts, std::regex(R"(^(\d+)\.(\d+)\.(\d+))")))
        throw std::runtime_error("no version in " + text);
    const auto number = [&](std::size_t i) { return static_cast<std::uint32_t>(std::stoul(parts[i].str())); };
    return {text, number(1) << 16 | number(2), number(3) << 16};
}

// Returns the tree by value. Callers keep it in a local variable because the references they take
// from only_child point into it.
VersionNode version_tree() {
    return parse_version_tree(resource(kRtVersion, 1).data);
}

// A missing key and a repeated one both throw. The reference lives as long as node does.
const VersionNode& only_child(const VersionNode& node, std::u16string_view key) {
    const auto found = children_named(node, key);
    if (found.size() != 1) {
        throw std::runtime_error("expected exactly one '" + ascii(key) + "' under '" + ascii(node.key) +
                                 "', found " + std::to_string(found.size()));
    }
    return *found.front();
}

// Compares the whole inventory as text, so a missing, extra or repeated resource fails as surely
// as one in another language, and the message shows both lists.
TEST(WindowsResources, HoldsExactlyTheExpectedResourcesAllInUsEnglish) {
    std::vector<std::string> actual;
    for (const auto& record : resources()) {
        actual.push_back(describe(record.type) + "/" + describe(record.name) + " lang " +
                         std::to_string(record.language));
    }
    std::vector<std::string> expected;
    const auto add = [&](std::uint16_t type, std::uint16_t name) {
        expected.push_back(std::to_string(type) + "/" + std::to_string(name) + " lang " +
                           std::to_string(kEnglishUs));
    };
    for (std::uint16_t icon = 1; icon <= 6; ++icon) add(kRtIcon, icon);
    add(kRtGroupIcon, kAppIconGroup);
    add(kRtManifest, 1);
    add(kRtVersion, 1);

    // The order of records in the file does not matter. Both sides are sorted as text, which puts
    // 14/ before 3/.
    std::sort(actual.begin(), actual.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(actual, expected);
}

TEST(WindowsResources, VersionFixedInfo) {
    const VersionNode root = version_tree();
    const ConfiguredVersion version = configured_version();
    EXPECT_EQ(ascii(root.key), "VS_VERSION_INFO");
    EXPECT_EQ(root.type, 0);
    // Stops the test here on a wrong size, since the positions below assume the full 13 * 4 = 52
    // bytes.
    ASSERT_EQ(root.value.size(), 52U) << "VS_FIXEDFILEINFO is 13 DWORDs";

    // index counts DWORDs, so the byte offset is index * 4: dwFileType at 9 is read from byte 36.
    // Positions 1, 11 and 12 are left out of the comparison.
    struct Field {
        const char* name;
        std::size_t index;
        std::uint32_t expected;
    };
    const Field fields[] = {
        {"dwSignature", 0, 0xFEEF04BD},
        {"dwFileVersionMS", 2, version.ms},
        {"dwFileVersionLS", 3, version.ls},
        {"dwProductVersionMS", 4, version.ms},
        {"dwProductVersionLS", 5, version.ls},
        {"dwFileFlagsMask", 6, 0x3F},
        {"dwFileFlags", 7, 0},
        {"dwFileOS", 8, 0x40004},  // VOS_NT_WINDOWS32
        {"dwFileType", 9, 1},      // VFT_APP
        {"dwFileSubtype", 10, 0},
    };
    for (const auto& field : fields) {
        EXPECT_EQ(read_u32le(root.value, field.index * 4), field.expected) << field.name;
    }
}

// The two version strings must equal the configured text in full, suffix included, whereas the
// fixed info holds only its three numbers.
TEST(WindowsResources, VersionStringsAreExactlyTheFiveExpected) {
    const VersionNode root = version_tree();
    const std::string version = configured_version().text;
    const VersionNode& string_info = only_child(root, u"StringFileInfo");
    ASSERT_EQ(string_info.children.size(), 1U) << "one string table only";
    const VersionNode& table = string_info.children.front();
    // The key is language and code page in hexadecimal, 0000 and 04b0, and has to agree with the
    // Translation pair.
    EXPECT_EQ(ascii(table.key), "000004b0");

    std::vector<std::pair<std::string, std::string>> actual;
    for (const auto& entry : table.children) {
        EXPECT_EQ(entry.type, 1) << ascii(entry.key) << " should be stored as text";
        actual.emplace_back(ascii(entry.key), ascii(text_value(entry)));
    }
    std::vector<std::pair<std::string, std::string>> expected{
        {"CompanyName", "tarvela"},  {"FileDescription", "Tarvela Desktop"},
        {"FileVersion", version},    {"ProductName", "Tarvela Desktop"},
        {"ProductVersion", version},
    };
    // Only actual needs sorting, as expected is already written in sorted order; a new entry there
    // must keep to it.
    std::sort(actual.begin(), actual.end());
    EXPECT_EQ(actual, expected);
}

TEST(WindowsResources, TranslationIsOneNeutralUnicodePair) {
    const VersionNode root = version_tree();
    // Two children leave room for VarFileInfo and StringFileInfo and nothing else.
    ASSERT_EQ(root.children.size(), 2U);
    const VersionNode& var_info = only_child(root, u"VarFileInfo");
    ASSERT_EQ(var_info.children.size(), 1U);
    const VersionNode& translation = var_info.children.front();
    EXPECT_EQ(ascii(translation.key), "Translation");
    EXPECT_EQ(translation.type, 0);
    // One (language, code page) pair of WORDs: 0x0000, 0x04b0.
    EXPECT_EQ(translation.value, (Bytes{0x00, 0x00, 0xB0, 0x04}));
}

// Follows the group's entries to the images they name and checks that directory and PNG header
// tell the same story. The sizes are compared unsorted, so their order in the group is part of the
// test. The 256 entry is stored as 0 and converted by the parser.
TEST(WindowsResources, AppIconGroupListsSixPngIconsInOrder) {
    const auto entries = parse_group_icon_directory(resource(kRtGroupIcon, kAppIconGroup).data);
    std::vector<unsigned> sizes;
    for (const auto& entry : entries) sizes.push_back(entry.width);
    ASSERT_EQ(sizes, (std::vector<unsigned>{32, 16, 24, 48, 64, 256}));

    for (const auto& entry : entries) {
        SCOPED_TRACE("icon " + std::to_string(entry.icon_id) + ", " + std::to_string(entry.width) + " px");
        EXPECT_EQ(entry.height, entry.width);
        EXPECT_EQ(entry.bit_count, 32);
        EXPECT_EQ(entry.planes, 1);

        // Uses find_resource and not resource(), so that a missing icon is reported by the
        // assertion along with the trace.
        const ResourceRecord* icon = find_resource(resources(), kRtIcon, entry.icon_id);
        ASSERT_NE(icon, nullptr) << "group refers to a missing RT_ICON";
        EXPECT_EQ(entry.bytes_in_res, icon->data.size());
        const auto png = read_png_header(icon->data);
        ASSERT_TRUE(png.has_value()) << "image is not stored as PNG";
        EXPECT_EQ(png->width, entry.width);
        EXPECT_EQ(png->height, entry.height);
        EXPECT_EQ(png->bit_depth, 8);
        EXPECT_EQ(png->color_type, 6) << "expected RGBA";
    }
}

// Examines the manifest with regular expressions instead of an XML parser, then compares the exact
// lists of elements and attributes, so an addition fails just as an omission does.
TEST(WindowsResources, ManifestOnlyAsksForCommonControlsSix) {
    const Bytes& data = resource(kRtManifest, 1).data;
    const std::string xml(data.begin(), data.end());

    EXPECT_TRUE(std::regex_search(xml, std::regex(R"(<assembly\s[^>]*manifestVersion="1\.0")")));

    // Matches opening tags only: in a closing tag, a declaration or a comment, the character after
    // the bracket is not a word character.
    const std::regex element(R"(<(\w+))");
    std::vector<std::string> elements;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), element); it != std::sregex_iterator();
         ++it) {
        elements.push_back((*it)[1]);
    }
    EXPECT_EQ(elements,
              (std::vector<std::string>{"assembly", "dependency", "dependentAssembly", "assemblyIdentity"}));

    std::smatch identity;
    ASSERT_TRUE(std::regex_search(xml, identity, std::regex(R"(<assemblyIdentity\b([^>]*)>)")));
    // Copied into a named string because the iterators below point into it and need it to outlive
    // the loop.
    const std::string attributes_text = identity[1];
    // The pattern itself contains a closing parenthesis followed by a quote, which would end a raw
    // string without the re delimiter.
    const std::regex attribute(R"re((\w+)\s*=\s*"([^"]*)")re");
    std::vector<std::pair<std::string, std::string>> attributes;
    for (auto it = std::sregex_iterator(attributes_text.begin(), attributes_text.end(), attribute);
         it != std::sregex_iterator(); ++it) {
        attributes.emplace_back((*it)[1], (*it)[2]);
    }
    // Makes the order of attributes in the manifest irrelevant; the expected list is written in
    // sorted order.
    std::sort(attributes.begin(), attributes.end());
    EXPECT_EQ(attributes, (std::vector<std::pair<std::string, std::string>>{
                              {"language", "*"},
                              {"name", "Microsoft.Windows.Common-Controls"},
                              {"processorArchitecture", "*"},
                              {"publicKeyToken", "6595b64144ccf1df"},
                              {"type", "win32"},
                              {"version", "6.0.0.0"},
                          }));

    // DPI awareness, elevation and OS targeting change how Windows runs the process; none is wanted.
    for (const char* absent : {"dpiAware", "requestedExecutionLevel", "supportedOS"}) {
        // A plain substring search over the whole text, so it also finds longer names such as
        // dpiAwareness, and mentions inside comments.
        EXPECT_EQ(xml.find(absent), std::string::npos) << absent;
    }
}

}  // namespace
}  // namespace tarvela::test
