// The real ifc-check executable: exit statuses, and the files it writes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "../../temp_dir.hpp"
#include "test_data.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kCases = IDS_TESTCASES_DIR;

struct Run {
    int status;
    std::string output;
};

Run run(const std::string& arguments) {
    std::string command = "'" IFC_CHECK_BIN "' " + arguments + " 2>&1";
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
    const test_support::TempDir dir;
    auto html = dir.file("report.html");
    auto bcf = dir.file("report.bcf");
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
}

}  // namespace
