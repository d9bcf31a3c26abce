// The real ifc-diff executable: exit statuses, and the reports it prints and writes.
#include <gtest/gtest.h>

#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "command_run.hpp"
#include "file_text.hpp"
#include "test_data.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kSamples = TARVELA_SAMPLES_DIR;

using Ran = test_support::CommandRun;

Ran run(const std::string& arguments) {
    return test_support::run_command("'" IFC_DIFF_BIN "' " + arguments + " 2>&1");
}
Ran run_xmllint(const std::string& arguments) {
    return test_support::run_command("'" XMLLINT_BIN "' " + arguments + " 2>&1");
}

class IfcDiff : public testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_DATA(TARVELA_SAMPLES_DIR);
        folder_ = fs::temp_directory_path() / ("ifc-diff-test-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        old_ = kSamples / "Ifc4_WallElementedCase.ifc";
        std::string text = test_support::file_text(old_);
        auto at = text.find("'Wall #1'");
        ASSERT_NE(at, std::string::npos);
        // A renamed wall whose name holds what markup must escape.
        std::ofstream(folder_ / "new.ifc", std::ios::binary) << text.replace(at, 9, "'Muro <1> & \"A\"'");
        new_ = folder_ / "new.ifc";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    std::string quoted(const fs::path& path) const { return "'" + path.string() + "'"; }

    fs::path folder_, old_, new_;
};

TEST_F(IfcDiff, ExitStatusTellsTheOutcome) {
    struct Case {
        std::string arguments;
        int status;
        std::string output;
    } cases[] = {
        {quoted(old_) + " " + quoted(old_), 0, "added 0, removed 0, changed 0"},
        {quoted(old_) + " " + quoted(new_), 1, "changed 1"},
        {quoted(old_) + " " + quoted(folder_ / "absent.ifc"), 3, "cannot read the model"},
        {quoted(old_) + " '" IFC_DIFF_BIN "'", 3, "damaged"},
        {quoted(old_), 64, "two models are needed"},
        {quoted(old_) + " " + quoted(new_) + " --frobnicate", 64, "unknown option"},
        {quoted(old_) + " " + quoted(new_) + " --html", 64, "needs a file name"},
    };
    for (const auto& c : cases) {
        Ran r = run(c.arguments);
        EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.output;
        EXPECT_NE(r.output.find(c.output), std::string::npos) << c.arguments << "\n" << r.output;
    }
}

TEST_F(IfcDiff, JsonNamesTheChangeWithBothValues) {
    Ran r = run(quoted(old_) + " " + quoted(new_) + " --json");
    ASSERT_EQ(r.status, 1) << r.output;
    auto report = nlohmann::json::parse(r.output);
    EXPECT_EQ(report["summary"]["changed"], 1);
    EXPECT_EQ(report["summary"]["changed_by_kind"]["attributes"], 1);
    ASSERT_EQ(report["changed"].size(), 1u);
    const auto& wall = report["changed"][0];
    EXPECT_EQ(wall["global_id"], "2ucZRLBGP4uxZW$9i1VAZ8");
    EXPECT_EQ(wall["changes"], nlohmann::json::parse(R"([{"kind":"attributes","field":"Name","old":"Wall #1",
        "new":"Muro <1> & \"A\""}])"));
}

std::string archive_file(zip_t* archive, zip_uint64_t index) {
    zip_stat_t stat;
    zip_stat_index(archive, index, 0, &stat);
    std::string content(stat.size, '\0');
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(archive, index, 0), zip_fclose);
    if (!file || zip_fread(file.get(), content.data(), stat.size) != static_cast<zip_int64_t>(stat.size))
        return {};
    return content;
}

// The HTML report is one well-formed page; each BCF file validates against the BCF 2.1 schemas.
TEST_F(IfcDiff, WrittenReportsAreWellFormed) {
    fs::path html = folder_ / "report.html", bcf = folder_ / "report.bcfzip";
    Ran r = run(quoted(old_) + " " + quoted(new_) + " --html " + quoted(html) + " --bcf " + quoted(bcf));
    ASSERT_EQ(r.status, 1) << r.output;
    std::string page = test_support::file_text(html);
    EXPECT_NE(page.find("Muro &lt;1&gt; &amp; &quot;A&quot;"), std::string::npos);
    EXPECT_NE(page.find("<strong id=\"total-changed\">1</strong>"), std::string::npos);
    Ran lint = run_xmllint("--html --noout " + quoted(html));
    EXPECT_EQ(lint.status, 0) << lint.output;

    int error = 0;
    std::unique_ptr<zip_t, decltype(&zip_discard)> archive(zip_open(bcf.c_str(), ZIP_RDONLY, &error),
                                                           zip_discard);
    ASSERT_TRUE(archive) << "not a zip";
    std::size_t markups = 0;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive.get(), 0); ++i) {
        std::string name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0);
        std::string schema = name.ends_with("markup.bcf")       ? "markup.xsd"
                             : name.ends_with("viewpoint.bcfv") ? "visinfo.xsd"
                                                                : "version.xsd";
        markups += name.ends_with("markup.bcf");
        fs::path extracted = folder_ / "entry.xml";
        std::ofstream(extracted, std::ios::binary)
            << archive_file(archive.get(), static_cast<zip_uint64_t>(i));
        Ran valid = run_xmllint("--noout --schema '" BCF_SCHEMAS_DIR "/schemas-2.1/" + schema + "' " +
                                quoted(extracted));
        EXPECT_EQ(valid.status, 0) << name << "\n" << valid.output;
        if (name.ends_with("viewpoint.bcfv"))
            EXPECT_NE(test_support::file_text(extracted).find("IfcGuid=\"2ucZRLBGP4uxZW$9i1VAZ8\""),
                      std::string::npos);
    }
    EXPECT_EQ(markups, 1u);  // one group: the changed attributes
}

}  // namespace
