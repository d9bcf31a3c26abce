// The real ifc-check executable: exit statuses, and the files it writes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "test_data.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kCases = IDS_TESTCASES_DIR;

struct Run {
    int status;
    std::string output;
};

// The checker runs held to 1.5 GB of address space, as on a busy machine.
Run run(const std::string& arguments) {
    std::string command = "ulimit -v 1500000 && '" IFC_CHECK_BIN "' " + arguments + " 2>&1";
#if defined(__SANITIZE_ADDRESS__)
    command = "'" IFC_CHECK_BIN "' " + arguments + " 2>&1";
#endif
    Run result{-1, {}};
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
        int status = ::pclose(pipe);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return result;
}

std::string pair(const std::string& folder, const std::string& stem) {
    auto base = kCases / folder / stem;
    return "'" + base.string() + ".ifc' '" + base.string() + ".ids'";
}

fs::path temp_file(const std::string& name) {
    return fs::temp_directory_path() / ("ifc-check-test-" + std::to_string(::getpid()) + "-" + name);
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
        EXPECT_NE(result.output.find(c.output), std::string::npos) << c.arguments << "\n" << result.output;
    }
}

TEST(IfcCheck, WritesJsonHtmlAndBcfOfTheSameReport) {
    SKIP_WITHOUT_DATA(IDS_TESTCASES_DIR);
    auto html = temp_file("report.html");
    auto bcf = temp_file("report.bcf");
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
    ASSERT_EQ(names.size(), 3u) << "bcf.version and one topic (markup + viewpoint)";
    EXPECT_EQ(names[0], "bcf.version");
    std::string viewpoint_name = names[2];
    zip_file_t* file = zip_fopen(archive, viewpoint_name.c_str(), 0);
    ASSERT_NE(file, nullptr);
    char buffer[4096] = {};
    zip_fread(file, buffer, sizeof buffer - 1);
    zip_fclose(file);
    zip_close(archive);
    EXPECT_NE(std::string(buffer).find("<Component IfcGuid=\"2nJrDaLQfJ1QPhdJR0o97J\"/>"), std::string::npos)
        << buffer;
    fs::remove(html);
    fs::remove(bcf);
}

// Models made to cost more than their size: each is answered with its documented status and a
// report of its size, never by an abort (status 134 and no words).
TEST(IfcCheck, HostileModelsEndWithTheirStatusAndAShortReport) {
    const fs::path fixtures = SIDECAR_FIXTURES_DIR;
    const std::string ids = "'" + (fixtures / "wall_material.ids").string() + "'";
    auto comment = temp_file("semicolons.ifc");
    {
        std::ofstream out(comment, std::ios::binary);
        out << "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('','',(),(),'','','');\n"
               "FILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n/*"
            << std::string(30'000'000, ';') << "*/\nENDSEC;\nEND-ISO-10303-21;\n";
    }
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
        EXPECT_EQ(result.status, c.status) << c.name << "\n" << result.output.substr(0, 400);
        EXPECT_NE(result.output.find(c.output), std::string::npos) << c.name << "\n"
                                                                   << result.output.substr(0, 400);
        EXPECT_LT(result.output.size(), 4096u) << c.name;
    }
    auto json = run("--json '" + (fixtures / "self_listing_material.ifc").string() + "' " + ids);
    EXPECT_NE(json.output.find("el material Capas no está entre los permitidos: Ladrillo"), std::string::npos)
        << json.output.substr(0, 400);
    EXPECT_LT(json.output.size(), 8192u) << "one name, once";
    fs::remove(comment);
}

}  // namespace
