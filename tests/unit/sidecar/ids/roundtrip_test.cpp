// Every valid buildingSMART IDS test case read, turned into its JSON form and back, written out
// and read again: the written document must follow the published schema, the JSON form must come
// back unchanged, and checking the case's model against it must give the same verdict per
// specification as the original document, which is the case's expected outcome.
#include <gtest/gtest.h>

#include <unistd.h>
#include "problem_text.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "../../temp_dir.hpp"
#include "ids/checker.hpp"
#include "ids/document.hpp"
#include "ids/document_json.hpp"
#include "ids/writer.hpp"
#include "suite_cases.hpp"
#include "test_data.hpp"

namespace ifc_sidecar::ids {
namespace {

namespace fs = std::filesystem;

using testing_support::case_name;
using testing_support::file_text;
using testing_support::SuiteCase;

// libxml2's validator (xmllint) against the published schema file, not the engine's embedded
// copy; the schema's W3C imports resolve offline through the build's catalogue.
std::string schema_complaints(const std::string& xml) {
    const test_support::TempDir dir;
    const auto file = dir.write("roundtrip.ids", xml);
    std::string command = "XML_CATALOG_FILES='" IDS_XML_CATALOG
                          "' xmllint --noout --nonet --schema '" IDS_SCHEMA_DIR "/ids.xsd' '" +
                          file.string() + "' 2>&1";
    std::string output;
    int status = -1;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        status = ::pclose(pipe);
    }
    return status == 0 ? std::string() : "xmllint status " + std::to_string(status) + ":\n" + output;
}

std::vector<std::string> verdicts(const CheckReport& report) {
    std::vector<std::string> out;
    for (const auto& spec : report.specifications)
        out.push_back(spec.name + ": " + status_word(spec.status) + " (" + std::to_string(spec.applicable) +
                      " applicable, " + std::to_string(spec.failures.size()) + " failing)");
    return out;
}

// The invalid- documents are refused by the reader (the suite test shows it), so only pass- and
// fail- cases have a document to write back.
std::vector<SuiteCase> valid_cases() {
    auto cases = testing_support::suite_cases();
    std::erase_if(cases, [](const SuiteCase& c) { return c.stem.starts_with("invalid-"); });
    return cases;
}

class IdsRoundTrip : public testing::TestWithParam<SuiteCase> {};

TEST_P(IdsRoundTrip, WritesBackTheSameMeaning) {
    // The written document is validated against the published schema, with the W3C schemas it
    // imports from the folder the build found.
    SKIP_WITHOUT_DATA(IDS_SCHEMA_DIR);
    SKIP_WITHOUT_DATA(W3C_SCHEMAS_DIR);
    const std::string base = GetParam().base();
    auto original = read_ids(file_text(base + ".ids"));
    ASSERT_TRUE(original.valid()) << testing_support::english(original.problems);

    // Through the text of the JSON form, as the page sends it.
    const nlohmann::json form = to_json(*original.document);
    auto from_form = from_json(nlohmann::json::parse(form.dump()));
    ASSERT_TRUE(from_form.document) << from_form.problems.front().en;
    EXPECT_EQ(to_json(*from_form.document), form);

    const std::string written = write_ids(*from_form.document);
    EXPECT_EQ(schema_complaints(written), "") << written;
    auto reread = read_ids(written);
    ASSERT_TRUE(reread.valid()) << testing_support::english(reread.problems) << "\n" << written;
    EXPECT_EQ(to_json(*reread.document), form) << written;

    auto model = ifc::Model::read(file_text(base + ".ifc"));
    ifc::Relations relations(model);
    // Facets are what the round trip must keep, also of cases whose model is of another version.
    auto before = check(relations, *original.document, {}, {}, {.any_version = true});
    auto after = check(relations, *reread.document, {}, {}, {.any_version = true});
    EXPECT_EQ(verdicts(after), verdicts(before));
    bool pass_case = GetParam().stem.starts_with("pass-");
    EXPECT_EQ(after.all_passed(), pass_case);
}

INSTANTIATE_TEST_SUITE_P(BuildingSmart, IdsRoundTrip, testing::ValuesIn(valid_cases()), case_name);
// No cases at all when the folder of test cases is absent.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(IdsRoundTrip);

}  // namespace
}  // namespace ifc_sidecar::ids
