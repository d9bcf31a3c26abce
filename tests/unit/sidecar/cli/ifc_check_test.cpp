// The real ifc-check executable: exit statuses, and the files it writes.
#include <gtest/gtest.h>

#include <unistd.h>
#include <zip.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "../../temp_dir.hpp"
#include "command_run.hpp"
#include "test_data.hpp"
#include "zip_archive.hpp"

namespace {

namespace fs = std::filesystem;

// The build passes in the folder of test cases. Under it, a case is a model and a document with
// the same stem, ending in .ifc and .ids.
const fs::path kCases = IDS_TESTCASES_DIR;

using Run = test_support::CommandRun;

// A file in the test program's scratch folder, which goes with everything in it when the program ends.
fs::path temp_file(const std::string& name) {
    // Made at the first call and shared by the tests of this program, so the same name means the
    // same file.
    static const test_support::TempDir scratch;
    return scratch.file(name);
}

// The checker runs held to 1.5 GB of address space, as on a busy machine (not under the address
// sanitizer, whose shadow memory needs more). Standard error goes with the output, unless the
// output must stay whole (JSON).
Run run(const std::string& arguments, bool with_errors = true) {
    // The shell's ulimit -v counts in KiB, and the program started after it inherits the limit.
    // Because of the &&, the checker does not run at all if the limit cannot be set.
    std::string limit = "ulimit -v 1500000 && ";
#if defined(__SANITIZE_ADDRESS__)
    limit.clear();
#endif
    // The arguments go into the command text as they are, so callers must put paths in single
    // quotes themselves.
    return test_support::run_command(limit + "'" IFC_CHECK_BIN "' " + arguments +
                                     (with_errors ? " 2>&1" : " 2>/dev/null"));
}

// Gives both paths quoted and in the order the program takes them, model first: 'folder/stem.ifc'
// 'folder/stem.ids', each below the folder of cases.
std::string pair(const std::string& folder, const std::string& stem) {
    auto base = kCases / folder / stem;
    return "'" + base.string() + ".ifc' '" + base.string() + ".ids'";
}

TEST(IfcCheck, ExitStatusTellsTheOutcome) {
    SKIP_WITHOUT_DATA(IDS_TESTCASES_DIR);
    const std::string passing = pair("attribute", "pass-attributes_with_a_string_value_should_pass");
    const std::string failing = pair("property", "fail-specifying_a_value_fails_against_different_values");
    const std::string model =
        (kCases / "attribute" / "pass-attributes_with_a_string_value_should_pass.ifc").string();
    const std::string invalid_ids = (kCases / "entity" / "invalid-invalid_entities_always_fail.ids").string();
    const std::string valid_ids =
        (kCases / "attribute" / "pass-attributes_with_a_string_value_should_pass.ids").string();
    // Status 0 means passed, 1 failed, 2 an invalid document, 3 a model that cannot be used and 64
    // a wrong command line. In the third row one sound document beside an invalid one still gives
    // 2. The fourth row passes an IDS document as the model, which shares status 3 with a missing
    // file but has other words.
    struct Case {
        std::string arguments;
        int status;
        std::string output;
    } cases[] = {
        {passing, 0, "PASS"},
        {failing, 1, "FAIL"},
        {"'" + model + "' '" + valid_ids + "' '" + invalid_ids + "'", 2, "IFCRABBIT"},
        {"'" + valid_ids + "' '" + valid_ids + "'", 3, "damaged"},
        {"'/nonexistent/model.ifc' '" + valid_ids + "'", 3, "cannot read the model"},
        {"'" + model + "'", 64, "usage:"},
        {passing + " --bogus", 64, "unknown option"},
        {passing + " --html", 64, "needs a file name"},
    };
    for (const auto& c : cases) {
        auto result = run(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments << "\n" << result.output;
        // The status alone cannot tell apart rows that share one, so the words are checked as
        // well; they may come from standard error, which run() merges in.
        EXPECT_NE(result.output.find(c.output), std::string::npos) << c.arguments << "\n" << result.output;
    }
}

TEST(IfcCheck, WritesJsonHtmlAndBcfOfTheSameReport) {
    SKIP_WITHOUT_DATA(IDS_TESTCASES_DIR);
    const test_support::TempDir dir;
    auto html = dir.file("report.html");
    auto bcf = dir.file("report.bcf");
    // A single run writes the report three ways, JSON to the output and the other two to files.
    // The same element's GUID is then looked for in each of them.
    auto result = run(pair("property", "fail-specifying_a_value_fails_against_different_values") +
                      " --json --html '" + html.string() + "' --bcf '" + bcf.string() + "'");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("\"globalId\": \"2nJrDaLQfJ1QPhdJR0o97J\""), std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("el valor 'Baz' no es 'Bar'"), std::string::npos) << result.output;

    std::ifstream in(html);
    std::stringstream page;
    page << in.rdbuf();
    EXPECT_NE(page.str().find("<strong id=\"total-failed\">1</strong>"), std::string::npos);
    EXPECT_NE(page.str().find("2nJrDaLQfJ1QPhdJR0o97J"), std::string::npos);

    int error = 0;
    zip_t* archive = zip_open(bcf.string().c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(archive, nullptr) << "not a zip archive";
    std::vector<std::string> names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
        names.push_back(zip_get_name(archive, i, 0));
    // Fatal, because the code below takes the third name. The check relies on the order of the
    // entries: version, markup, viewpoint.
    ASSERT_EQ(names.size(), 3u) << "bcf.version and one topic (markup + viewpoint)";
    EXPECT_EQ(names[0], "bcf.version");
    std::string viewpoint_name = names[2];
    zip_file_t* file = zip_fopen(archive, viewpoint_name.c_str(), 0);
    ASSERT_NE(file, nullptr);
    // Zeroed and filled to one byte less than its size, so the text ends in a zero byte however
    // much is read. The component must therefore lie within the first 4095 bytes.
    char buffer[4096] = {};
    zip_fread(file, buffer, sizeof buffer - 1);
    zip_fclose(file);
    zip_close(archive);
    EXPECT_NE(std::string(buffer).find("<Component IfcGuid=\"2nJrDaLQfJ1QPhdJR0o97J\"/>"), std::string::npos)
        << buffer;
}

TEST(IfcCheck, AModelInsideAnIfczipGivesTheSameReport) {
    SKIP_WITHOUT_DATA(IDS_TESTCASES_DIR);
    const auto base = kCases / "property" / "fail-specifying_a_value_fails_against_different_values";
    std::ifstream in(base.string() + ".ifc", std::ios::binary);
    std::stringstream model;
    model << in.rdbuf();
    auto zipped = temp_file("model.ifczip");
    // The temporary stream is closed at the end of the statement, so the archive is complete on
    // disk before the checker opens it.
    std::ofstream(zipped, std::ios::binary) << test_support::archive_of({{"modelo.ifc", model.str()}});
    auto plain = run("'" + base.string() + ".ifc' '" + base.string() + ".ids' --json");
    auto packed = run("'" + zipped.string() + "' '" + base.string() + ".ids' --json");
    EXPECT_EQ(packed.status, plain.status) << packed.output;
    // The reports differ in the model's file name only.
    auto name_at = plain.output.find(base.filename().string() + ".ifc");
    ASSERT_NE(name_at, std::string::npos);
    std::string expected = plain.output;
    // The 4 covers ".ifc", which the search included so as not to hit the document's name with the
    // same stem. One occurrence is replaced, so the reports match only if the model's name differs
    // in that one place.
    expected.replace(name_at, base.filename().string().size() + 4, zipped.filename().string());
    EXPECT_EQ(packed.output, expected);

    // Writes over the same file, now an archive without a model. That counts as an unusable model,
    // status 3, and not as a model without elements.
    std::ofstream(zipped, std::ios::binary) << test_support::archive_of({{"LEEME.txt", "hola"}});
    auto empty = run("'" + zipped.string() + "' '" + base.string() + ".ids'");
    EXPECT_EQ(empty.status, 3);
    EXPECT_NE(empty.output.find("holds no .ifc model"), std::string::npos) << empty.output;
    fs::remove(zipped);
}

fs::path write_temp(const std::string& name, const std::string& text) {
    auto path = temp_file(name);
    // Binary mode keeps the bytes as given, and the temporary stream is closed before the path is
    // returned, so a checker started next reads the whole file.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Two walls of IFC2X3, one named.
const char* kWalls = R"(ISO-10303-21;
HEADER;
FILE_DESCRIPTION((''),'2;1');
FILE_NAME('','',(),(),'','','');
FILE_SCHEMA(('IFC2X3'));
ENDSEC;
DATA;
#1=IFCWALL('0aaaaaaaaaaaaaaaaaaaaa',$,'Muro',$,$,$,$,$);
#2=IFCWALL('0bbbbbbbbbbbbbbbbbbbbb',$,$,$,$,$,$,$);
ENDSEC;
END-ISO-10303-21;
)";

std::string walls_document(const std::vector<std::pair<std::string, std::string>>& name_and_attribute,
                           const std::string& versions = "IFC2X3") {
    std::string specs;
    for (const auto& [name, attribute] : name_and_attribute)
        specs +=
            "  <specification name=\"" + name + "\" ifcVersion=\"" + versions +
            "\">\n    <applicability maxOccurs=\"unbounded\"><entity><name><simpleValue>IFCWALL</simpleValue>"
            "</name></entity></applicability>\n    <requirements><attribute><name><simpleValue>" +
            attribute + "</simpleValue></name></attribute></requirements>\n  </specification>\n";
    return "<ids xmlns=\"http://standards.buildingsmart.org/IDS\"><info><title>Muros</title></info>\n"
           "<specifications>\n" +
           specs + "</specifications></ids>\n";
}

TEST(IfcCheck, ReportsInvalidSpecificationsBesideTheResultsOfTheOthers) {
    auto model = write_temp("walls.ifc", kWalls);
    // The invalid specification comes first, so the test also shows that the checker goes on to
    // the next one after it.
    auto ids = write_temp("mixed.ids", walls_document({{"Anchura", "Anchura"}, {"Nombre", "Name"}}));
    auto ifc4_only = write_temp("ifc4.ids", walls_document({{"Solo IFC4", "Name"}}, "IFC4"));

    // Standard error is left out because the output is parsed as JSON, and a message among it
    // would break the parse.
    auto json_run = run("'" + model.string() + "' '" + ids.string() + "' --json", false);
    EXPECT_EQ(json_run.status, 2) << "an invalid specification makes the exit status 2";
    auto report = nlohmann::json::parse(json_run.output);
    const auto& specs = report["documents"][0]["specifications"];
    ASSERT_EQ(specs.size(), 2u) << json_run.output;
    EXPECT_EQ(specs[0]["status"], "invalid");
    EXPECT_EQ(specs[0]["problems"][0]["code"], "attribute.unknown");
    EXPECT_EQ(specs[0]["problems"][0]["line"], 5);
    EXPECT_EQ(specs[1]["status"], "failed");
    // Both walls are applicable, and the second has $ for its name, so one passes and one fails.
    EXPECT_EQ(specs[1]["failed"], 1);

    auto text_run = run("'" + model.string() + "' '" + ids.string() + "'");
    EXPECT_EQ(text_run.status, 2);
    EXPECT_NE(text_run.output.find("mixed.ids:5: specification 1 'Anchura', requirement 1: the class "
                                   "IFCWALL has no attribute 'Anchura' in IFC2X3"),
              std::string::npos)
        << text_run.output;
    EXPECT_NE(text_run.output.find("INVALID  Anchura"), std::string::npos) << text_run.output;
    EXPECT_NE(text_run.output.find("FAIL  Nombre: 2 applicable, 1 passed, 1 failed"), std::string::npos);

    // The BCF archive has a topic for each specification that did not pass: the failing one with
    // its elements, the invalid one with its problems and no viewpoint.
    auto bcf = temp_file("mixed.bcf");
    EXPECT_EQ(run("'" + model.string() + "' '" + ids.string() + "' --bcf '" + bcf.string() + "'").status, 2);
    int error = 0;
    zip_t* archive = zip_open(bcf.string().c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(archive, nullptr);
    std::vector<std::string> markups;
    std::size_t viewpoints = 0;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        std::string name = zip_get_name(archive, i, 0);
        // Entries are told apart by how their names end: .bcfv is a viewpoint and markup.bcf a
        // topic, while bcf.version is neither.
        if (name.ends_with(".bcfv")) ++viewpoints;
        if (!name.ends_with("markup.bcf")) continue;
        zip_file_t* file = zip_fopen(archive, name.c_str(), 0);
        std::string text(8192, '\0');
        // Cut to the bytes really read, so that the text does not carry the rest of the buffer as
        // zero bytes.
        text.resize(static_cast<std::size_t>(zip_fread(file, text.data(), text.size())));
        zip_fclose(file);
        markups.push_back(text);
    }
    zip_close(archive);
    fs::remove(bcf);
    ASSERT_EQ(markups.size(), 2u);
    // Two topics but one viewpoint: the invalid specification was not checked against the walls
    // and has no elements to show.
    EXPECT_EQ(viewpoints, 1u);
    // Joined before the search, so the test does not depend on which topic comes first in the
    // archive.
    std::string all = markups[0] + markups[1];
    EXPECT_NE(all.find("<Title>IDS (no válida): Anchura</Title>"), std::string::npos) << all;
    EXPECT_NE(all.find("la clase IFCWALL no tiene el atributo «Anchura» en IFC2X3"), std::string::npos)
        << all;
    EXPECT_NE(all.find("<Title>IDS: Nombre</Title>"), std::string::npos) << all;

    // A specification for IFC4 alone says nothing of an IFC2X3 model, and changes no exit status.
    auto other_bcf = temp_file("other.bcf");
    auto other_version =
        run("'" + model.string() + "' '" + ifc4_only.string() + "' --bcf '" + other_bcf.string() + "'");
    // Not applicable counts neither as a failure nor as an invalid document, though the archive
    // still gets a topic that explains it.
    EXPECT_EQ(other_version.status, 0) << other_version.output;
    archive = zip_open(other_bcf.string().c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(archive, nullptr);
    ASSERT_EQ(zip_get_num_entries(archive, 0), 2) << "bcf.version and the topic's markup";
    // Index 1 is the topic's markup, as index 0 is bcf.version; the count checked above makes this
    // index valid.
    zip_file_t* markup = zip_fopen_index(archive, 1, 0);
    std::string topic(4096, '\0');
    topic.resize(static_cast<std::size_t>(zip_fread(markup, topic.data(), topic.size())));
    zip_fclose(markup);
    zip_close(archive);
    fs::remove(other_bcf);
    EXPECT_NE(topic.find("TopicType=\"Info\" TopicStatus=\"Closed\""), std::string::npos) << topic;
    EXPECT_NE(topic.find("la especificación es para IFC4 y el modelo es IFC2X3"), std::string::npos) << topic;
    EXPECT_NE(other_version.output.find("N/A   Solo IFC4: written for IFC4"), std::string::npos)
        << other_version.output;
    // Asked to, it checks them all the same, and the mismatch is said beside the verdict.
    auto any_version =
        run("'" + model.string() + "' '" + ifc4_only.string() + "' --any-version --json", false);
    // The same model and document gave 0 before. Now the walls are really checked, and the one
    // without a name fails.
    EXPECT_EQ(any_version.status, 1) << any_version.output;
    auto checked = nlohmann::json::parse(any_version.output)["documents"][0]["specifications"][0];
    EXPECT_EQ(checked["status"], "failed");
    EXPECT_EQ(checked["statusReason"], "la especificación es para IFC4 y el modelo es IFC2X3");
    for (const auto& path : {model, ids, ifc4_only}) fs::remove(path);
}

TEST(IfcCheck, AuditsDocumentsWithoutAModel) {
    auto sound = write_temp("sound.ids", walls_document({{"Nombre", "Name"}}));
    auto faulty = write_temp("faulty.ids", walls_document({{"Nombre", "Name"}, {"Anchura", "Anchura"}}));
    auto broken = write_temp("broken.ids", "<ids>\n<info>");
    struct Case {
        std::string arguments;
        int status;
        // More than one line may be expected of a run: a problem with its place, and the summary
        // of the document.
        std::vector<std::string> lines;
    } cases[] = {
        {"--audit '" + sound.string() + "'", 0, {"sound.ids: 0 problems; 0 of 1 specifications invalid"}},
        {"--audit '" + sound.string() + "' '" + faulty.string() + "'",
         2,
         {"faulty.ids:9: specification 2 'Anchura', requirement 1: the class IFCWALL has no "
          "attribute "
          "'Anchura' in IFC2X3 (check the name (case-sensitive) or take IFCWALL out of the applicability) "
          "[attribute.unknown]",
          "faulty.ids: 1 problem; 1 of 2 specifications invalid"}},
        {"--audit '" + broken.string() + "'",
         2,
         {"broken.ids:2: not a readable XML document", "broken.ids: unreadable as a whole"}},
        {"--audit", 64, {"--audit needs at least one IDS document"}},
        {"--audit --json '" + sound.string() + "'", 64, {"--audit writes no report"}},
    };
    // An unreadable document gives status 2 in an audit, the same as an invalid one. The last two
    // rows are wrong uses, no document and a report option, and give 64.
    for (const auto& c : cases) {
        auto result = run(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments << "\n" << result.output;
        for (const auto& line : c.lines)
            EXPECT_NE(result.output.find(line), std::string::npos) << c.arguments << "\n" << result.output;
    }
    for (const auto& path : {sound, faulty, broken}) fs::remove(path);
}

// Models made to cost more than their size: each is answered with its documented status and a
// report of its size, never by an abort (status 134 and no words).
TEST(IfcCheck, HostileModelsEndWithTheirStatusAndAShortReport) {
    const fs::path fixtures = SIDECAR_FIXTURES_DIR;
    // Both models are checked against this one document, so the expected lines differ only in the
    // counts.
    const std::string ids = "'" + (fixtures / "wall_material.ids").string() + "'";
    auto comment = temp_file("semicolons.ifc");
    {
        // The inner block closes the stream, so the 30 million characters are on disk before the
        // checker starts. They stand inside a comment, so the model holds no instance at all.
        std::ofstream out(comment, std::ios::binary);
        out << "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('','',(),(),'','','');\n"
               "FILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n/*"
            << std::string(30'000'000, ';') << "*/\nENDSEC;\nEND-ISO-10303-21;\n";
    }
    // The first model has one wall, which fails. The second has none, and the specification fails
    // as well, with 0 applicable, so both rows expect status 1.
    struct Case {
        const char* name;
        std::string arguments;
        int status;
        std::string output;
    } cases[] = {
        {"material set listing itself nine times",
         "'" + (fixtures / "self_listing_material.ifc").string() + "' " + ids, 1,
         "FAIL  Walls of brick: 1 applicable, 0 passed, 1 failed"},
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer needs more address space than the limit leaves
        // The instance table was reserved for every ';': 1.7 GB for this 30 MB comment.
        {"data that is a comment full of ';', in 1.5 GB", "'" + comment.string() + "' " + ids, 1,
         "FAIL  Walls of brick: 0 applicable"},
#endif
    };
    for (const auto& c : cases) {
        auto result = run(c.arguments);
        // The message shows the first 400 characters at most, since a run that goes wrong here may
        // print a very long report.
        EXPECT_EQ(result.status, c.status) << c.name << "\n" << result.output.substr(0, 400);
        EXPECT_NE(result.output.find(c.output), std::string::npos) << c.name << "\n"
                                                                   << result.output.substr(0, 400);
        // The bound is part of the test: a report that grows with the repeated entries would fail
        // here even with the right status and words.
        EXPECT_LT(result.output.size(), 4096u) << c.name;
    }
    // Standard error may stay merged in here, because the output is searched and measured but not
    // parsed.
    auto json = run("--json '" + (fixtures / "self_listing_material.ifc").string() + "' " + ids);
    EXPECT_NE(json.output.find("el material Capas no está entre los permitidos: Ladrillo"), std::string::npos)
        << json.output.substr(0, 400);
    EXPECT_LT(json.output.size(), 8192u) << "one name, once";
    fs::remove(comment);
}

}  // namespace
