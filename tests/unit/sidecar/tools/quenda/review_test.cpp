/*
 * Checks the review of an IFC file, which takes the file's text and returns its schema, class
 * counts, unnamed elements and repeated GlobalIds. A small fixture pins down the rules and the
 * order of the lists, and larger samples confirm the totals when their folder is present. The
 * remaining tests build short files in memory to vary the header or the class alone, covering
 * refused files and the way the named schema decides what counts as an element.
 */
#include "tools/quenda/review.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "step/step_reader.hpp"
#include "test_data.hpp"

namespace ifc_sidecar::quenda {
namespace {

// Throws for a file that cannot be opened, which fails the test. A samples folder that exists but
// lacks a file is therefore a failure, while an absent folder is a skip.
std::string read_file(const std::filesystem::path& path) {
    // Binary mode keeps the bytes as they are, with no translation of line ends.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("missing test file " + path.string());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Searches the list in turn because it is ordered by frequency, not by name. The match is exact,
// so subclasses are not included, and a class that does not occur counts as 0.
std::size_t count_of(const ReviewSummary& s, const std::string& type) {
    for (const auto& [name, count] : s.class_counts)
        if (name == type) return count;
    return 0;
}

TEST(Review, FixtureReportsUnnamedElementsAndDuplicateGlobalIds) {
    // The fixture is read without a skip, so its absence fails the test.
    auto s = review(read_file(std::filesystem::path(SIDECAR_FIXTURES_DIR) / "review.ifc"));
    EXPECT_EQ(s.schema, "IFC4");
    EXPECT_EQ(s.entity_count, 9u);
    EXPECT_EQ(count_of(s, "IFCWALL"), 2u);
    EXPECT_EQ(s.class_counts.front().first, "IFCWALL");  // most frequent first
    EXPECT_EQ(s.element_count, 5u);                      // walls, door, slab, opening; not the space
    ASSERT_EQ(s.unnamed_elements.size(), 3u);            // $, '' and blanks
    // Wall 11 is listed here and again among the duplicates below: the two findings are
    // independent. The entries are expected in ascending order of id.
    EXPECT_EQ(s.unnamed_elements[0].id, 11u);
    EXPECT_EQ(s.unnamed_elements[1].id, 12u);
    EXPECT_EQ(s.unnamed_elements[1].type, "IFCDOOR");
    EXPECT_EQ(s.unnamed_elements[2].id, 13u);
    // The wall pair and the space/property set pair: any IfcRoot shares the GlobalId space.
    ASSERT_EQ(s.duplicate_global_ids.size(), 2u);
    EXPECT_EQ(s.duplicate_global_ids[0].global_id, "2O2Fr$t4X7Zf8NOew3FLOH");
    EXPECT_EQ(s.duplicate_global_ids[0].ids, (std::vector<std::uint64_t>{10, 11}));
    EXPECT_EQ(s.duplicate_global_ids[1].ids, (std::vector<std::uint64_t>{20, 21}));

    // The second argument caps the entries written, not the total: with three unnamed elements and
    // a cap of 2, two are listed and the total still says 3.
    auto json = to_json(s, 2);
    EXPECT_EQ(json["unnamedElements"].size(), 2u);
    EXPECT_EQ(json["unnamedElementsTotal"], 3u);
    EXPECT_EQ(json["duplicateGlobalIds"][0]["globalId"], "2O2Fr$t4X7Zf8NOew3FLOH");
}

// Entity totals counted independently (lines starting with '#'), elements and unnamed ones from
// the class tables.
TEST(Review, RealSamples) {
    SKIP_WITHOUT_DATA(TARVELA_SAMPLES_DIR);
    // The walls column adds IFCWALL and IFCWALLSTANDARDCASE, since files may use either class and
    // count_of does not join them.
    struct Case {
        const char* file;
        const char* schema;
        std::size_t entities, elements, unnamed, walls;
    };
    const Case cases[] = {
        {"Ifc2x3_Duplex_Architecture.ifc", "IFC2X3", 38898, 268, 2, 57},
        {"Ifc4_SampleHouse.ifc", "IFC4", 47309, 67, 0, 5},
        {"Ifc4_WallElementedCase.ifc", "IFC4", 468, 15, 2, 0},
    };
    for (const auto& c : cases) {
        auto s = review(read_file(std::filesystem::path(TARVELA_SAMPLES_DIR) / c.file));
        EXPECT_EQ(s.schema, c.schema) << c.file;
        EXPECT_EQ(s.entity_count, c.entities) << c.file;
        EXPECT_EQ(s.element_count, c.elements) << c.file;
        EXPECT_EQ(s.unnamed_elements.size(), c.unnamed) << c.file;
        EXPECT_EQ(count_of(s, "IFCWALL") + count_of(s, "IFCWALLSTANDARDCASE"), c.walls) << c.file;
        EXPECT_TRUE(s.duplicate_global_ids.empty()) << c.file;
    }
}

TEST(Review, OpeningsWithoutNameInTheElementedWallSample) {
    SKIP_WITHOUT_DATA(TARVELA_SAMPLES_DIR);
    auto s = review(read_file(std::filesystem::path(TARVELA_SAMPLES_DIR) / "Ifc4_WallElementedCase.ifc"));
    // These are the two unnamed elements that the sample table counts for this file. Both are
    // openings, which count as elements just as in the fixture.
    ASSERT_EQ(s.unnamed_elements.size(), 2u);
    EXPECT_EQ(s.unnamed_elements[0].id, 409u);
    EXPECT_EQ(s.unnamed_elements[0].type, "IFCOPENINGELEMENT");
    EXPECT_EQ(s.unnamed_elements[1].id, 410u);
}

TEST(Review, RefusesFilesItCannotReview) {
    // Well-formed data, shared by the cases, so that the header alone can be the cause of the
    // refusal.
    const std::string data = "DATA;\n#1=IFCWALL('a',$,$);\nENDSEC;\nEND-ISO-10303-21;\n";
    struct Case {
        std::string header;
        std::string fragment;
    };
    // Two different messages are expected: one quotes a schema that is named but not supported,
    // the other covers an empty list and a header with no FILE_SCHEMA at all.
    const Case cases[] = {
        {"FILE_SCHEMA(('CONFIG_CONTROL_DESIGN'));", "El esquema «CONFIG_CONTROL_DESIGN» no es ninguno"},
        {"FILE_SCHEMA(('IFC5'));", "El esquema «IFC5» no es ninguno"},
        {"FILE_SCHEMA(());", "El archivo no indica su esquema IFC"},
        {"FILE_NAME('x');", "El archivo no indica su esquema IFC"},
    };
    for (const auto& c : cases) {
        // A try block and not EXPECT_THROW, because the message is examined too. An exception of
        // another type is not caught here and fails the test.
        try {
            (void)review("ISO-10303-21;\nHEADER;\n" + c.header + "\nENDSEC;\n" + data);
            ADD_FAILURE() << c.header;
        } catch (const ReviewError& error) {
            EXPECT_NE(std::string(error.what()).find(c.fragment), std::string::npos) << error.what();
        }
    }
    // The header is acceptable but the text stops inside an instance, so the error comes from the
    // STEP reader and keeps its own type.
    EXPECT_THROW((void)review("ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n#1=IFCWALL("),
                 step::ParseError);
}

// The schema the file names decides which of its classes are elements and which carry a
// GlobalId, as the checker reads the same file.
TEST(Review, ClassesFollowTheFilesSchema) {
    // The counts are for one instance. The file built below holds the same instance twice, so the
    // expectations double them.
    struct Case {
        const char* schema;
        const char* instance;
        std::size_t elements;
        std::size_t unnamed;
    };
    // IFCBEARING gives 2 elements under IFC4X3_ADD2 and none under IFC4, from the same instance.
    // IFCSPACE is no element in either count, yet its repeated GlobalId is still reported.
    const Case cases[] = {
        {"IFC4X3_ADD2", "IFCBEARING('2O2Fr$t4X7Zf8NOew3FLOH',$,$,$,$,$,$,$,$)", 1, 1},  // IFC4X3 only
        {"IFC4", "IFCBEARING('2O2Fr$t4X7Zf8NOew3FLOH',$,$,$,$,$,$,$,$)", 0, 0},
        {"IFC2X3", "IFCWALLSTANDARDCASE('2O2Fr$t4X7Zf8NOew3FLOH',$,$,$,$,$,$,$)", 1, 1},
        {"ifc2x3", "IFCSPACE('2O2Fr$t4X7Zf8NOew3FLOH',$,$,$,$,$,$,$,$,$)", 0, 0},
    };
    for (const auto& c : cases) {
        // Repeating the instance as #1 and #2 gives both the same GlobalId, so a class that
        // carries one yields exactly one group of duplicates.
        auto s = review(std::string("ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('") + c.schema +
                        "'));\nENDSEC;\nDATA;\n#1=" + c.instance + ";\n#2=" + c.instance +
                        ";\nENDSEC;\nEND-ISO-10303-21;\n");
        // The schema is reported as the file spells it: ifc2x3 stays in lower case although it is
        // recognised.
        EXPECT_EQ(s.schema, c.schema);
        EXPECT_EQ(s.element_count, 2 * c.elements) << c.schema << " " << c.instance;
        EXPECT_EQ(s.unnamed_elements.size(), 2 * c.unnamed) << c.schema << " " << c.instance;
        // Any class below IfcRoot shares the GlobalId space; a class the schema lacks carries none.
        EXPECT_EQ(s.duplicate_global_ids.size(), c.schema == std::string("IFC4") ? 0u : 1u) << c.schema;
    }
}

}  // namespace
}  // namespace ifc_sidecar::quenda
