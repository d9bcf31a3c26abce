// The standard property sets the editor page offers, from the real engine.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "engine_process.hpp"

namespace {

using engine_test::start_listening;
using nlohmann::json;

// Keeps the order and any duplicates of the list. An entry whose name is not a string throws,
// which fails the test.
std::vector<std::string> names_of(const json& list) {
    std::vector<std::string> names;
    for (const auto& entry : list) names.push_back(entry["name"].get<std::string>());
    return names;
}

// An exact comparison that respects case, as set names are expected to be.
bool has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(OstrinoPropertySetApi, OffersTheSetsOfAClassAndThePropertiesOfASet) {
    auto engine = start_listening();
    httplib::Client client("127.0.0.1", engine->port);
    client.set_read_timeout(60, 0);
    // Throws when there is no response because a fatal assertion cannot be used in a lambda that
    // returns a value; the uncaught exception fails the test. The body is parsed whatever the
    // status, so refusals must be JSON too.
    auto get = [&](const std::string& path) {
        auto answer = client.Get("/ostrino/api/" + path);
        if (!answer) throw std::runtime_error("no answer for " + path);
        return std::make_pair(answer->status, json::parse(answer->body));
    };

    // Both lists are samples: a set that appears in neither is not checked, so the answer may hold
    // more than is named here.
    struct SetsCase {
        const char* query;
        std::vector<std::string> offered;
        std::vector<std::string> not_offered;
    };
    // The cases vary one thing at a time: a type class gets the set of its occurrences, IFC2X3
    // lacks the base quantities that IFC4 has, and a query without a class offers sets of
    // different classes. The version may be written in lower case.
    const SetsCase sets[] = {
        {"version=IFC4&class=IFCWALL",
         {"Pset_WallCommon", "Qto_WallBaseQuantities", "Pset_ManufacturerTypeInformation"},
         {"Pset_SlabCommon", "Pset_DoorCommon"}},
        {"version=IFC4&class=IFCWALLTYPE", {"Pset_WallCommon"}, {"Pset_SlabCommon"}},
        {"version=IFC2X3&class=IFCWALL", {"Pset_WallCommon"}, {"Qto_WallBaseQuantities"}},
        {"version=IFC4X3_ADD2&class=IFCBEARING", {"Pset_BearingCommon"}, {"Pset_WallCommon"}},
        {"version=ifc4",
         {"Pset_WallCommon", "Pset_SlabCommon", "Qto_WallBaseQuantities"},
         {"Pset_CessBetweenRails"}},
    };
    for (const auto& c : sets) {
        auto [status, body] = get(std::string("property-sets?") + c.query);
        ASSERT_EQ(status, 200) << c.query << body;
        auto names = names_of(body["propertySets"]);
        for (const auto& name : c.offered) EXPECT_TRUE(has(names, name)) << c.query << " " << name;
        for (const auto& name : c.not_offered) EXPECT_FALSE(has(names, name)) << c.query << " " << name;
    }

    auto [status, wall] = get("property-set?version=IFC4&name=Pset_WallCommon");
    ASSERT_EQ(status, 200) << wall;
    EXPECT_EQ(wall["kind"], "property");
    EXPECT_EQ(wall["applicableClasses"], json::array({"IFCWALL"}));
    // Both stay null if the property is not found. The comparisons below then fail, and reading
    // the definition as a string throws.
    json fire, status_property;
    for (const auto& p : wall["properties"]) {
        if (p["name"] == "FireRating") fire = p;
        if (p["name"] == "Status") status_property = p;
    }
    EXPECT_EQ(fire["dataType"], "IFCLABEL");
    EXPECT_EQ(fire["valueKind"], "single");
    EXPECT_NE(fire["definition"].get<std::string>().find("fire"), std::string::npos) << fire;
    EXPECT_EQ(status_property["valueKind"], "enumerated");
    // Depends on the order of the enumeration, as only its first value is compared.
    EXPECT_EQ(status_property["enumeration"][0], "NEW");
    auto [qto_status, qto] = get("property-set?version=IFC4&name=Qto_WallBaseQuantities");
    ASSERT_EQ(qto_status, 200);
    EXPECT_EQ(qto["kind"], "quantity");
    // A quantity is described by a measure type in the same dataType field that a property uses,
    // so one reader can serve both kinds.
    EXPECT_EQ(qto["properties"][0]["dataType"], "IFCLENGTHMEASURE");

    // The status tells the cases apart: 400 for a version or class that is not accepted, 404 for a
    // set name the version does not have. Set names respect case, so pset_wallcommon is not found
    // although Pset_WallCommon is.
    struct Refusal {
        const char* path;
        int status;
    };
    // Classes follow the document's rule: upper case, and of the version asked for.
    for (const Refusal& r : {Refusal{"property-sets?version=IFC4&class=IfcWall", 400},
                             Refusal{"property-sets?version=IFC4&class=IFCBEARING", 400},
                             Refusal{"property-sets?version=IFC5&class=IFCWALL", 400},
                             Refusal{"property-set?version=IFC4X3&name=Pset_WallCommon", 400},
                             Refusal{"property-set?version=IFC4&name=Pset_CessBetweenRails", 404},
                             Refusal{"property-set?version=IFC4&name=pset_wallcommon", 404}}) {
        auto [refused, body] = get(r.path);
        EXPECT_EQ(refused, r.status) << r.path;
        // Only the presence of a message is required; its wording is left open.
        EXPECT_TRUE(body["error"].is_string()) << r.path;
    }
}

}  // namespace
