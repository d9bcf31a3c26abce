// What the editor page is offered and told while the user types, from the real engine: the IFC
// schema of each IDS version and the verdict of the checker's own pattern compiler.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "engine_process.hpp"

namespace {

using engine_test::start_listening;
using nlohmann::json;

// Returns a pointer into the list, valid only while that list lives and is not changed, so callers
// must not pass a temporary. Null means the name is absent.
const json* find_named(const json& list, const std::string& name) {
    for (const auto& entry : list)
        if (entry["name"] == name) return &entry;
    return nullptr;
}

TEST(OstrinoSchemaApi, OffersTheClassesAndDataTypesOfEachIdsVersion) {
    auto engine = start_listening();
    httplib::Client client("127.0.0.1", engine->port);
    client.set_read_timeout(60, 0);
    // Keyed by the spelling asked for, so the answer to ifc4 is kept apart from the answer to
    // IFC4.
    std::map<std::string, json> schemas;
    for (const char* version : {"IFC2X3", "IFC4", "IFC4X3_ADD2", "ifc4"}) {
        auto answer = client.Get(std::string("/ostrino/api/schema?version=") + version);
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->status, 200) << version << answer->body;
        schemas[version] = json::parse(answer->body);
    }
    // The version is accepted in lower case but reported in its upper case form.
    EXPECT_EQ(schemas["ifc4"]["version"], "IFC4");

    // An unknown class must be missing from the list, and its remaining fields are then not read.
    // An empty some_predefined means that no predefined types may be offered, while a filled one
    // names values that must be among those offered.
    struct ClassCase {
        const char* version;
        const char* name;
        bool known;
        bool root;
        std::vector<std::string> some_predefined;
    };
    // IFCBEARING appears twice because it is absent from IFC4 and present in IFC4X3_ADD2, which
    // shows that the list follows the version. The cartesian point and the layer set are known
    // classes that are not below IfcRoot.
    const ClassCase classes[] = {
        {"IFC4", "IFCWALL", true, true, {"SOLIDWALL", "NOTDEFINED"}},
        {"IFC2X3", "IFCWALL", true, true, {}},  // IFC2X3 walls have no predefined type
        {"IFC4", "IFCCARTESIANPOINT", true, false, {}},
        {"IFC4", "IFCBEARING", false, false, {}},
        {"IFC4X3_ADD2", "IFCBEARING", true, true, {"ELASTOMERIC"}},
        {"IFC2X3", "IFCMATERIALLAYERSET", true, false, {}},
    };
    for (const auto& c : classes) {
        const json* entry = find_named(schemas[c.version]["classes"], c.name);
        // Fails in both directions: for a missing class that should be known, and for an offered
        // one that should not be.
        ASSERT_EQ(entry != nullptr, c.known) << c.version << " " << c.name;
        // Reached with null only when the class was expected to be absent, so there is nothing
        // more to compare.
        if (!entry) continue;
        EXPECT_EQ((*entry)["root"], c.root) << c.version << " " << c.name;
        const auto predefined = (*entry)["predefinedTypes"].get<std::vector<std::string>>();
        if (c.some_predefined.empty()) EXPECT_TRUE(predefined.empty()) << c.name;
        for (const auto& value : c.some_predefined)
            EXPECT_NE(std::find(predefined.begin(), predefined.end(), value), predefined.end())
                << c.version << " " << c.name << " " << value;
    }

    // The unit is JSON so that a plain nullptr becomes the null the engine sends for a type
    // without a unit.
    struct TypeCase {
        const char* name;
        const char* value;  // nullptr: not offered
        json unit;
    };
    // A count is a real number without a unit, unlike the other measures here. The last rows are
    // names that exist in the IFC schema but stand for no single simple value.
    const TypeCase types[] = {
        {"IFCTHERMALTRANSMITTANCEMEASURE", "real", "THERMALTRANSMITTANCEUNIT"},
        {"IFCLENGTHMEASURE", "real", "LENGTHUNIT"},
        {"IFCCOUNTMEASURE", "real", nullptr},
        {"IFCINTEGER", "integer", nullptr},
        {"IFCBOOLEAN", "boolean", nullptr},
        {"IFCLABEL", "string", nullptr},
        {"IFCVALUE", nullptr, nullptr},          // a choice of types
        {"IFCWALLTYPEENUM", nullptr, nullptr},   // an enumeration
        {"IFCCOMPLEXNUMBER", nullptr, nullptr},  // a list
    };
    for (const auto& t : types) {
        const json* entry = find_named(schemas["IFC4"]["dataTypes"], t.name);
        ASSERT_EQ(entry != nullptr, t.value != nullptr) << t.name;
        if (!entry) continue;
        // The value cannot be null here: the assertion above ties a found entry to a non-null
        // value.
        EXPECT_EQ((*entry)["value"], t.value) << t.name;
        EXPECT_EQ((*entry)["unit"], t.unit) << t.name;
    }

    // IFC4X3 without its suffix is refused and not taken as IFC4X3_ADD2, and an empty version gets
    // no default.
    for (const char* version : {"IFC5", "IFC4X3", ""}) {
        auto refused = client.Get(std::string("/ostrino/api/schema?version=") + version);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 400) << version;
        // The message is Spanish text in a single error field, and only a fragment is compared so
        // that the rest may name the version.
        EXPECT_NE(json::parse(refused->body)["error"].get<std::string>().find("no es una de las de IDS 1.0"),
                  std::string::npos);
    }
}

// The lists the page offers are the IDS schema's, and every unit kind a measure is converted to
// has its SI unit named.
TEST(OstrinoSchemaApi, OffersWhatTheIdsSchemaListsAndTheSiUnits) {
    auto engine = start_listening();
    httplib::Client client("127.0.0.1", engine->port);
    auto answer = client.Get("/ostrino/api/ids");
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200);
    json vocabulary = json::parse(answer->body);
    EXPECT_EQ(vocabulary["versions"], json::array({"IFC2X3", "IFC4", "IFC4X3_ADD2"}));
    std::vector<std::string> relations;
    for (const auto& r : vocabulary["relations"]) relations.push_back(r["name"].get<std::string>());
    // The order counts as well as the names. The last entry is one relation whose name holds two
    // classes separated by a space, so it must not be split.
    EXPECT_EQ(relations, (std::vector<std::string>{"IFCRELAGGREGATES", "IFCRELASSIGNSTOGROUP",
                                                   "IFCRELCONTAINEDINSPATIALSTRUCTURE", "IFCRELNESTS",
                                                   "IFCRELVOIDSELEMENT IFCRELFILLSELEMENT"}));
    // Units are keyed by the same names that the data types carry in their unit field, such as
    // THERMALTRANSMITTANCEUNIT for the thermal transmittance measure.
    EXPECT_EQ(vocabulary["units"]["THERMALTRANSMITTANCEUNIT"]["symbol"], "W/(m²·K)");
    std::vector<std::string> bases;
    for (const auto& b : vocabulary["bases"]) bases.push_back(b["name"].get<std::string>());
    // A subset: other bases may be offered without failing the test.
    for (const char* base : {"xs:string", "xs:double", "xs:date", "xs:time", "xs:duration"})
        EXPECT_NE(std::find(bases.begin(), bases.end(), base), bases.end()) << base;

    auto schema = client.Get("/ostrino/api/schema?version=IFC4X3_ADD2");
    ASSERT_TRUE(schema);
    for (const auto& type : json::parse(schema->body)["dataTypes"])
        if (!type["unit"].is_null())
            EXPECT_TRUE(vocabulary["units"].contains(type["unit"].get<std::string>())) << type["name"];
}

TEST(OstrinoSchemaApi, JudgesPatternsWithTheCheckersCompiler) {
    auto engine = start_listening();
    httplib::Client client("127.0.0.1", engine->port);
    // The matches run parallel to the samples, one verdict for each in the same order. An invalid
    // pattern expects an empty list, even though a sample was sent.
    struct Case {
        const char* pattern;
        std::vector<std::string> samples;
        bool valid;
        std::vector<bool> matches;
    };
    // Backslashes are doubled for C++, so the second pattern reaches the engine with \d{3}: EI-060
    // has the three digits it needs, EI-60 has two and does not match.
    const Case cases[] = {
        {"Muro.*", {"Muro 1", "Un muro", ""}, true, {true, false, false}},  // anchored at both ends
        {"[A-Z]{2}-\\d{3}", {"EI-060", "EI-60"}, true, {true, false}},
        {"\\i\\c*", {"Muro_1", "1Muro"}, true, {true, false}},  // XML name classes, unknown to other dialects
        {"a\\/b", {"a/b"}, true, {true}},                       // the habit "\/" is taken as "/"
        {"[a-", {"a"}, false, {}},
        {"(?i)muro", {"muro"}, false, {}},  // no inline flags in XML Schema
    };
    for (const auto& c : cases) {
        json body = {{"pattern", c.pattern}, {"samples", c.samples}};
        auto answer = client.Post("/ostrino/api/pattern", body.dump(), "application/json");
        ASSERT_TRUE(answer);
        // An invalid pattern is still a request that was answered, so it gets 200 with valid set
        // to false. The 400 cases below are bodies that could not be used.
        ASSERT_EQ(answer->status, 200) << c.pattern;
        json verdict = json::parse(answer->body);
        EXPECT_EQ(verdict["valid"], c.valid) << c.pattern;
        // Comparing whole vectors also checks the length, so a missing or extra verdict fails.
        EXPECT_EQ(verdict["matches"].get<std::vector<bool>>(), c.matches) << c.pattern;
        // The ending is compared so that the message may begin with the pattern itself.
        if (!c.valid)
            EXPECT_TRUE(
                verdict["error"].get<std::string>().ends_with("no es un patrón válido de XML Schema."));
    }
    // In turn: an empty body, text that is not JSON, an object without a pattern, and a pattern
    // that is a number and not a string.
    for (const char* bad : {"", "not json", R"({"samples": []})", R"({"pattern": 3})"}) {
        auto refused = client.Post("/ostrino/api/pattern", bad, "application/json");
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 400) << bad;
    }
}

}  // namespace
