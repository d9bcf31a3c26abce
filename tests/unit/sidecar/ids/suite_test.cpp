// Every buildingSMART IDS test case, each a named test: pass- cases must pass every
// specification, fail- cases must fail at least one, invalid- documents must be refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ids/checker.hpp"
#include "ids/document.hpp"

namespace ifc_sidecar::ids {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

struct SuiteCase {
    std::string folder;
    std::string stem;  // pass-..., fail-..., invalid-...
};

void PrintTo(const SuiteCase& c, std::ostream* out) {
    *out << c.folder << "/" << c.stem;
}

std::vector<SuiteCase> all_cases() {
    std::vector<SuiteCase> cases;
    for (const auto& entry : fs::recursive_directory_iterator(IDS_TESTCASES_DIR))
        if (entry.path().extension() == ".ids")
            cases.push_back({entry.path().parent_path().filename().string(), entry.path().stem().string()});
    std::sort(cases.begin(), cases.end(), [](const SuiteCase& a, const SuiteCase& b) {
        return std::tie(a.folder, a.stem) < std::tie(b.folder, b.stem);
    });
    return cases;
}

class IdsSuite : public testing::TestWithParam<SuiteCase> {};

TEST_P(IdsSuite, AgreesWithTheExpectedOutcome) {
    const auto& c = GetParam();
    fs::path base = fs::path(IDS_TESTCASES_DIR) / c.folder / c.stem;
    auto document = read_ids(slurp(base.string() + ".ids"));
    std::string problems;
    for (const auto& p : document.problems) problems += p.en + "\n";
    if (c.stem.starts_with("invalid-")) {
        EXPECT_FALSE(document.valid()) << "the document was accepted";
        return;
    }
    ASSERT_TRUE(document.valid()) << problems;
    auto model = ifc::Model::read(slurp(base.string() + ".ifc"));
    ifc::Relations relations(model);
    auto report = check(relations, *document.document);
    std::string detail;
    for (const auto& spec : report.specifications) {
        detail += spec.name + ": " + status_word(spec.status) + " " + spec.status_reason + " (" +
                  std::to_string(spec.applicable) + " applicable)\n";
        for (const auto& failure : spec.failures)
            detail += "  #" + std::to_string(failure.id) + " " + failure.reason + "\n";
    }
    if (c.stem.starts_with("pass-"))
        EXPECT_TRUE(report.all_passed()) << detail;
    else
        EXPECT_FALSE(report.all_passed()) << detail;
}

std::string case_name(const testing::TestParamInfo<SuiteCase>& info) {
    std::string name = info.param.folder + "_" + info.param.stem;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(BuildingSmart, IdsSuite, testing::ValuesIn(all_cases()), case_name);

}  // namespace
}  // namespace ifc_sidecar::ids
