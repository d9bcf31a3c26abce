// Every buildingSMART IDS test case, each a named test: pass- cases must pass every
// specification, fail- cases must fail at least one, invalid- documents must be refused.
#include <gtest/gtest.h>

#include "problem_text.hpp"

#include "ids/checker.hpp"
#include "ids/document.hpp"
#include "suite_cases.hpp"

namespace ifc_sidecar::ids {
namespace {

using testing_support::case_name;
using testing_support::file_text;
using testing_support::suite_cases;
using testing_support::SuiteCase;

class IdsSuite : public testing::TestWithParam<SuiteCase> {};

TEST_P(IdsSuite, AgreesWithTheExpectedOutcome) {
    const auto& c = GetParam();
    const std::string base = c.base();
    auto document = read_ids(file_text(base + ".ids"));
    std::string problems = testing_support::english(document.problems);
    if (c.stem.starts_with("invalid-")) {
        EXPECT_FALSE(document.valid()) << "the document was accepted";
        return;
    }
    ASSERT_TRUE(document.valid()) << problems;
    auto model = ifc::Model::read(file_text(base + ".ifc"));
    ifc::Relations relations(model);
    // Some cases name other IFC versions than their model's: the checker reports such a
    // specification not applicable, while the case asks for its facets to be checked.
    auto plain = check(relations, *document.document);
    bool mismatch = false;
    for (const auto& spec : plain.specifications)
        mismatch = mismatch || spec.status == SpecificationStatus::NotApplicable;
    auto report = mismatch ? check(relations, *document.document, {}, {}, {.any_version = true}) : plain;
    if (mismatch) {
        EXPECT_TRUE(plain.all_passed()) << "a specification not applicable counts as failed";
        for (const auto& spec : plain.specifications) {
            if (spec.status == SpecificationStatus::NotApplicable) {
                EXPECT_EQ(spec.applicable, 0u);
            }
        }
    }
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

INSTANTIATE_TEST_SUITE_P(BuildingSmart, IdsSuite, testing::ValuesIn(suite_cases()), case_name);
// No cases at all when the folder of test cases is absent.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(IdsSuite);

}  // namespace
}  // namespace ifc_sidecar::ids
