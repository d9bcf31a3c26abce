// The comparison of two versions, on pairs made from the samples by editing a copy: each edit
// gives exactly the changes it made, nothing more.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "diff/comparison.hpp"
#include "diff/session.hpp"
#include "diff/wording.hpp"
#include "file_text.hpp"
#include "named_case.hpp"
#include "test_data.hpp"

namespace {

namespace fs = std::filesystem;
using namespace ifc_sidecar::diff;

const fs::path kSamples = TARVELA_SAMPLES_DIR;
constexpr const char* kHouse = "Ifc4_SampleHouse.ifc";
constexpr const char* kWall = "Ifc4_WallElementedCase.ifc";

// The desk of the sample house: a leaf of the placement tree, with property sets of its own.
constexpr const char* kDesk = "3cUkl32yn9qRSPvBJVyZVU";
constexpr const char* kElementedWall = "2ucZRLBGP4uxZW$9i1VAZ8";

// Replaces the one occurrence of `from`; a fixture edit that matches nothing or more than once
// would test another pair than it says.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "the sample has no " << from;
    if (at == std::string::npos) return text;
    EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from << " is in the sample more than once";
    return text.replace(at, from.size(), to);
}

// The records added at the end of the data section.
std::string appended(std::string text, const std::string& records) {
    auto end = text.rfind("ENDSEC;");
    EXPECT_NE(end, std::string::npos);
    return end == std::string::npos ? text : text.insert(end, records + "\n");
}

// The report as lines that a table can list: one per added, removed and unpaired element and one
// per kind of change of a changed element.
std::set<std::string> lines(const Comparison& c) {
    std::set<std::string> out;
    for (const auto& e : c.added) out.insert("added " + e.global_id);
    for (const auto& e : c.removed) out.insert("removed " + e.global_id);
    for (const auto& e : c.changed)
        for (ChangeKind kind : kChangeKinds)
            if (e.has(kind))
                out.insert("changed " + e.element.global_id + " " + std::string(words(kind).code));
    for (const auto& u : c.unpaired)
        out.insert(std::string("unpaired ") + (u.version == Version::Old ? "old " : "new ") +
                   std::string(words(u.reason).code) + " " + u.element.global_id);
    return out;
}

Comparison compared(const std::string& before, const std::string& after) {
    auto outcome = compare_files({"old.ifc", before}, {"new.ifc", after});
    EXPECT_TRUE(outcome.compared) << outcome.en;
    return outcome.compared ? outcome.compared->comparison : Comparison{};
}

const FieldChange* change_of(const Comparison& c, const std::string& id, const std::string& field) {
    for (const auto& e : c.changed)
        if (e.element.global_id == id)
            for (const auto& change : e.changes)
                if (change.field == field) return &change;
    return nullptr;
}

struct EditCase : test_support::NamedCase {
    const char* sample;
    std::function<std::string(std::string)> edit;
    std::set<std::string> expected;
};

class Edits : public testing::TestWithParam<EditCase> {};

TEST_P(Edits, GiveExactlyTheirChanges) {
    SKIP_WITHOUT_DATA(TARVELA_SAMPLES_DIR);
    const auto& c = GetParam();
    std::string before = test_support::file_text(kSamples / c.sample);
    ASSERT_FALSE(before.empty());
    std::string after = c.edit(before);
    EXPECT_EQ(lines(compared(before, after)), c.expected);
}

const std::string desk = kDesk, wall = kElementedWall;

INSTANTIATE_TEST_SUITE_P(
    SamplePairs, Edits,
    testing::Values(
        EditCase{{"nothing"}, kHouse, [](std::string s) { return s; }, {}},
        EditCase{{"rename"},
                 kWall,
                 [](std::string s) { return replaced(s, "'Wall #1'", "'Muro 1'"); },
                 {"changed " + wall + " attributes"}},
        EditCase{{"delete"},
                 kWall,
                 [](std::string s) {
                     return replaced(
                         s, "#128= IFCMEMBER('0a_4mEHnHCmQlwrbwchCWn',$,'Track',$,$,$,$,$,.PLATE.);", "");
                 },
                 {"removed 0a_4mEHnHCmQlwrbwchCWn"}},
        EditCase{{"add"},
                 kWall,
                 [](std::string s) {
                     return appended(
                         s,
                         "#9000= IFCBUILDINGELEMENTPROXY('1kTvXnbbzCWw8lcMd1dR4o',$,'Nuevo',$,$,$,$,$,$);");
                 },
                 {"added 1kTvXnbbzCWw8lcMd1dR4o"}},
        EditCase{{"add_property"},
                 kHouse,
                 [](std::string s) {
                     s = replaced(s, "'Dimensions',$,(#37561,#37562));",
                                  "'Dimensions',$,(#37561,#37562,#990001));");
                     return appended(s,
                                     "#990001=IFCPROPERTYSINGLEVALUE('Depth',$,IFCLENGTHMEASURE(762.),$);");
                 },
                 {"changed " + desk + " properties"}},
        EditCase{{"value_within_tolerance"},
                 kHouse,
                 [](std::string s) {
                     return replaced(s, "IFCAREAMEASURE(4.27422748135407)", "IFCAREAMEASURE(4.274227485)");
                 },
                 {}},
        EditCase{{"value_beyond_tolerance"},
                 kHouse,
                 [](std::string s) {
                     return replaced(s, "IFCAREAMEASURE(4.27422748135407)", "IFCAREAMEASURE(4.3)");
                 },
                 {"changed " + desk + " properties"}},
        EditCase{{"move"},
                 kHouse,
                 [](std::string s) {
                     return replaced(s, "#37549=IFCCARTESIANPOINT((6080.15150652817,4347.63233348278,0.));",
                                     "#37549=IFCCARTESIANPOINT((6080.15150652817,5347.63233348278,0.));");
                 },
                 {"changed " + desk + " placement"}},
        EditCase{{"reshape"},
                 kWall,
                 [](std::string s) {
                     return replaced(s, "#168= IFCCARTESIANPOINT((144.,0.));",
                                     "#168= IFCCARTESIANPOINT((150.,0.));");
                 },
                 {"changed " + wall + " shape"}},
        EditCase{{"change_type"},
                 kWall,
                 [](std::string s) {
                     return replaced(s, "'0b7wBKEN98nvtgUGavkVDu',$,$,$,(#123),#49);",
                                     "'0b7wBKEN98nvtgUGavkVDu',$,$,$,(#123),#48);");
                 },
                 {"changed " + wall + " type"}},
        EditCase{{"move_to_another_storey"},
                 kHouse,
                 [](std::string s) {
                     s = replaced(s, "(#37554,#82818),#323);", "(#82818),#323);");
                     return replaced(s, "#36107),#131);", "#36107,#37554),#131);");
                 },
                 {"changed " + desk + " container"}},
        EditCase{
            {"duplicate_global_id"},
            kWall,
            [](std::string s) {
                return replaced(s, "IFCMEMBER('30lp6UJyv4KwjZ$VV5ySkA'",
                                "IFCMEMBER('0a_4mEHnHCmQlwrbwchCWn'");
            },
            // Neither element of the new version that shares the id is paired; the old
            // element whose id is gone is removed.
            {"removed 30lp6UJyv4KwjZ$VV5ySkA", "unpaired new duplicated-global-id 0a_4mEHnHCmQlwrbwchCWn"}},
        EditCase{{"malformed_global_id"},
                 kWall,
                 [](std::string s) {
                     return replaced(s, "IFCMEMBER('30lp6UJyv4KwjZ$VV5ySkA'", "IFCMEMBER('track-2'");
                 },
                 {"removed 30lp6UJyv4KwjZ$VV5ySkA", "unpaired new malformed-global-id track-2"}}),
    test_support::case_name);

TEST(Comparison, ReportsOldAndNewValues) {
    SKIP_WITHOUT_DATA(TARVELA_SAMPLES_DIR);
    std::string before = test_support::file_text(kSamples / kHouse);
    std::string after = replaced(before, "IFCAREAMEASURE(4.27422748135407)", "IFCAREAMEASURE(4.3)");
    after = replaced(after, "#37549=IFCCARTESIANPOINT((6080.15150652817,4347.63233348278,0.));",
                     "#37549=IFCCARTESIANPOINT((6080.15150652817,5347.63233348278,0.));");
    Comparison c = compared(before, after);
    const FieldChange* area = change_of(c, kDesk, "Dimensions.Area");
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->before, "4.274227481");
    EXPECT_EQ(area->after, "4.3");
    ASSERT_EQ(c.changed.size(), 1u);
    EXPECT_NEAR(c.changed[0].moved, 1000.0, 1e-6);  // the sample's length unit is the millimetre
    EXPECT_EQ(c.length_unit, "mm");
}

// The same model written by a tool that numbers and orders its instances otherwise.
std::string renumbered(const std::string& text) {
    auto data = text.find("DATA;");
    auto end = text.find("ENDSEC;", data);
    std::string head = text.substr(0, data + 5), body = text.substr(data + 5, end - data - 5),
                tail = text.substr(end);
    std::vector<std::string> records;
    std::string record;
    bool quoted = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
        char ch = body[i];
        if (!quoted && ch == '/' && i + 1 < body.size() && body[i + 1] == '*') {  // comments are dropped
            auto close = body.find("*/", i + 2);
            i = close == std::string::npos ? body.size() : close + 1;
            continue;
        }
        if (ch == '\'') quoted = !quoted;  // '' inside a string toggles twice
        if (!quoted && ch == '#' && i + 1 < body.size() &&
            std::isdigit(static_cast<unsigned char>(body[i + 1]))) {
            std::size_t j = i + 1;
            while (j < body.size() && std::isdigit(static_cast<unsigned char>(body[j]))) ++j;
            record += "#" + std::to_string(5000000 - std::stoull(body.substr(i + 1, j - i - 1)));
            i = j - 1;
            continue;
        }
        record += ch;
        if (!quoted && ch == ';') {
            records.push_back(record);
            record.clear();
        }
    }
    std::reverse(records.begin(), records.end());
    std::string out = head + "\n";
    for (const auto& r : records) out += r + "\n";
    return out + tail;
}

TEST(Comparison, ACopyRenumberedByAnotherToolHasNoChange) {
    SKIP_WITHOUT_DATA(TARVELA_SAMPLES_DIR);
    for (const char* sample : {kHouse, kWall, "Ifc2x3_Duplex_Architecture.ifc"}) {
        std::string before = test_support::file_text(kSamples / sample);
        std::string after = renumbered(before);
        ASSERT_NE(before, after);
        Comparison c = compared(before, after);
        EXPECT_EQ(lines(c), std::set<std::string>{}) << sample;
        EXPECT_EQ(c.old_elements, c.new_elements);
        EXPECT_GT(c.new_elements, 10u) << sample;
    }
}

TEST(Comparison, AnUnreadableVersionIsNamed) {
    SKIP_WITHOUT_DATA(TARVELA_SAMPLES_DIR);
    std::string model = test_support::file_text(kSamples / kWall);
    auto outcome = compare_files({"a.ifc", model}, {"b.ifc", "not a model"});
    EXPECT_FALSE(outcome.compared);
    EXPECT_EQ(outcome.failed_file, "b.ifc");
    EXPECT_NE(outcome.en.find("damaged"), std::string::npos) << outcome.en;
}

}  // namespace
