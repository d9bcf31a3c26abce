// Models made to cost more than their size: references that lead back to where they start, and
// statements hidden where no statement is.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>

#include "ids/checker.hpp"
#include "ids/document.hpp"
#include "ifc/model.hpp"
#include "ifc/relations.hpp"
#include "ifc/units.hpp"
#include "step/step_reader.hpp"

namespace ifc_sidecar::ifc {
namespace {

std::string model_text(const std::string& data) {
    return "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('','',(),(),'','','');\n"
           "FILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n" +
           data + "ENDSEC;\nEND-ISO-10303-21;\n";
}

std::vector<std::string> wall_materials(const std::string& data) {
    Model model = Model::read(model_text(data));
    Relations relations(model);
    return relations.material_names(*model.get(1));
}

TEST(IfcHostileModel, MaterialWalksReadEachInstanceOnceWhateverItsReferences) {
    const std::string wall =
        "#1=IFCWALL('2O2Fr$t4X7Zf8NOew3FLOH',$,'Muro',$,$,$,$,$,$);\n"
        "#2=IFCRELASSOCIATESMATERIAL('2O2Fr$t4X7Zf8NOew3FLOI',$,$,$,(#1),#3);\n";
    struct Case {
        const char* name;
        std::string data;
        std::vector<std::string> names;
    } cases[] = {
        // nine references to itself: a walk without a record of visits costs 9^depth
        {"self-listing set",
         wall + "#3=IFCMATERIALLAYERSET((#3,#3,#3,#3,#3,#3,#3,#3,#3),'Capas',$);\n",
         {"Capas"}},
        {"two sets listing each other",
         wall + "#3=IFCMATERIALLAYERSET((#4,#4,#4),'A',$);\n#4=IFCMATERIALLAYERSET((#3,#3,#3),'B',$);\n",
         {"A", "B"}},
        {"layers shared and named alike",
         wall + "#3=IFCMATERIALLAYERSET((#4,#5,#4),'Muro tipo',$);\n"
                "#4=IFCMATERIALLAYER(#6,0.1,$,'Hoja',$,$,$);\n#5=IFCMATERIALLAYER(#6,0.2,$,'Hoja',$,$,$);\n"
                "#6=IFCMATERIAL('Ladrillo',$,$);\n",
         {"Muro tipo", "Hoja", "Ladrillo"}},
    };
    for (const auto& c : cases) EXPECT_EQ(wall_materials(c.data), c.names) << c.name;
}

// Eight derived units, each listing twelve times one element that names the next: 12^8 paths
// to the metre at the bottom, for a few hundred bytes.
TEST(IfcHostileModel, UnitsOfSharedPartsAreWorkedOutOnce) {
    std::string data = "#1=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);\n";
    for (int level = 0; level < 8; ++level) {
        int element = 10 + 2 * level, unit = element + 1;
        data += "#" + std::to_string(element) + "=IFCDERIVEDUNITELEMENT(#" +
                std::to_string(level == 0 ? 1 : unit - 2) + ",1);\n#" + std::to_string(unit) +
                "=IFCDERIVEDUNIT((";
        for (int i = 0; i < 12; ++i) data += (i ? ",#" : "#") + std::to_string(element);
        data += "),.USERDEFINED.,'Nivel');\n";
    }
    Model model = Model::read(model_text(data));
    const Instance& top = *model.get(25);
    ASSERT_TRUE(top.def && top.def->is_a("IFCDERIVEDUNIT"));
    EXPECT_EQ(Units::factor_of(model, top), 1.0);
    Units units(model);
    for (int value = 0; value < 1000; ++value)  // as many values naming the unit
        ASSERT_EQ(units.to_si(value, "IFCLENGTHMEASURE", model, &top), value);
}

TEST(IfcHostileModel, OnlyStatementsCountTowardsTheInstanceTable) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t at_least, at_most;
    } cases[] = {
        {"statements", "#1=A();#2=B('x');", 2, 2},
        {"a comment full of ';'", "/*" + std::string(1000, ';') + "*/#1=A();", 1, 1},
        {"a string full of ';'", "#1=A('" + std::string(1000, ';') + "');", 1, 1},
        {"a quote inside a string", "#1=A('it''s;');#2=B();", 2, 2},
        {"an unclosed comment", "#1=A();/*;;;;", 1, 1},
        {"nothing but ';'", std::string(7000, ';'), 0, 1001},  // no more than seven bytes each
    };
    for (const auto& c : cases) {
        auto bound = step::instance_count_bound(c.text);
        EXPECT_GE(bound, c.at_least) << c.name;
        EXPECT_LE(bound, c.at_most) << c.name;
    }
}

// Ends the (child) process: 0 when the model was read with its one instance.
[[noreturn]] void read_in_512_mb(const std::string& text) {
    rlimit limit{512u << 20, 512u << 20};
    ::setrlimit(RLIMIT_AS, &limit);
    try {
        Model model = Model::read(text);
        std::_Exit(model.instances().size() == 1 ? 0 : 2);
    } catch (const std::bad_alloc&) {
        std::_Exit(3);
    }
}

// The table used to be reserved for every ';' in the file: 56 bytes each, so a comment of 20
// million reserved a gigabyte. In a child process held to 512 MB of address space, reading it
// must neither throw nor abort.
TEST(IfcHostileModel, ACommentFullOfSemicolonsReservesNothing) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
    const std::string text =
        model_text("/*" + std::string(20'000'000, ';') + "*/\n#1=IFCWALL('a',$,$,$,$,$,$,$,$);\n");
    EXPECT_EXIT(read_in_512_mb(text), ::testing::ExitedWithCode(0), "");
#endif
}

// A value shared through a type is the same few bytes of the model for every element that has the
// type; the report quotes it for each failing element, so it must quote it short.
TEST(IfcHostileModel, AReportStaysInProportionWhenElementsShareALongValue) {
    std::string data =
        "#1=IFCWALLTYPE('0eA6m4fELI9QBIhP3wiLAp',$,$,$,$,(#2),$,$,'Fachada',.USERDEFINED.);\n"
        "#2=IFCPROPERTYSET('1n81bO_6nGjgypJwWUVavJ',$,'Muro_Datos',$,(#3));\n"
        "#3=IFCPROPERTYSINGLEVALUE('Material',$,IFCLABEL('" +
        std::string(100'000, 'x') + "\u00e9'),$);\n#4=IFCRELDEFINESBYTYPE('05rScmOVzMoQXOfbYdtLYj',$,$,$,(";
    std::string walls;
    for (int i = 0; i < 1000; ++i) {
        data += (i ? ",#" : "#") + std::to_string(10 + i);
        walls += "#" + std::to_string(10 + i) + "=IFCWALL('1hqIFTRjfV6AWq_bMtn" + std::to_string(1000 + i) +
                 "',$,'Muro',$,$,$,$,$,$);\n";
    }
    data += "),#1);\n" + walls;
    const std::string text = model_text(data);
    Model model = Model::read(text);
    Relations relations(model);
    auto ids = ids::read_ids(R"(<?xml version="1.0" encoding="UTF-8"?>
<ids xmlns="http://standards.buildingsmart.org/IDS" xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <info><title>Muros</title></info>
  <specifications><specification name="Muros" ifcVersion="IFC4">
    <applicability><entity><name><simpleValue>IFCWALL</simpleValue></name></entity></applicability>
    <requirements><property dataType="IFCLABEL"><propertySet><simpleValue>Muro_Datos</simpleValue></propertySet>
      <baseName><simpleValue>Material</simpleValue></baseName><value><simpleValue>Ladrillo</simpleValue></value>
    </property></requirements>
  </specification></specifications>
</ids>)");
    ASSERT_TRUE(ids.valid());
    auto report = ids::check(relations, *ids.document);
    const auto& failures = report.specifications.at(0).failures;
    ASSERT_EQ(failures.size(), 1000u);
    for (const auto& failure : failures)
        ASSERT_LT(failure.reason.size() + failure.requirement.size(), 1024u) << failure.reason.substr(0, 300);
    EXPECT_NE(failures[0].reason.find("'xxxx"), std::string::npos) << failures[0].reason.substr(0, 300);
    EXPECT_NE(failures[0].reason.find("…'"), std::string::npos) << "a cut value says it is cut";
}

}  // namespace
}  // namespace ifc_sidecar::ifc
