/*
 * Checks how version texts are parsed, printed and ordered under the Semantic Versioning rules.
 * Two tables feed parameterised tests, one of texts that must parse into known parts and print
 * back unchanged, one of texts that must give no value. The ordering tests parse their texts first
 * and then compare the results, so they depend on the parsing that the tables cover.
 */
#include "shell/semver.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace shell {
namespace {

// Identifiers are kept as text, split at the dots, even when they are numeric. That is what lets
// `+001` print back with its zeros.
struct ValidCase {
    std::string_view text;
    std::uint64_t major, minor, patch;
    std::vector<std::string> pre;
    std::vector<std::string> build;
};

// GoogleTest finds this overload by argument-dependent lookup and shows the version text for a
// parameter instead of its raw bytes.
void PrintTo(const ValidCase& c, std::ostream* os) {
    *os << c.text;
}

class SemVerValid : public ::testing::TestWithParam<ValidCase> {};

TEST_P(SemVerValid, ParsesIntoPartsAndPrintsBack) {
    const auto& c = GetParam();
    const auto v = SemVer::parse(c.text);
    ASSERT_TRUE(v.has_value()) << c.text;
    EXPECT_EQ(v->major, c.major);
    EXPECT_EQ(v->minor, c.minor);
    EXPECT_EQ(v->patch, c.patch);
    EXPECT_EQ(v->pre, c.pre);
    EXPECT_EQ(v->build, c.build);
    // Printing must restore the input exactly, so neither an identifier nor a separator may be
    // lost or normalised on the way.
    EXPECT_EQ(v->to_string(), c.text);
}

// The last entry is the largest value 64 bits can hold; the table of invalid texts has the number
// one above it, so the two fix the overflow limit from both sides.
INSTANTIATE_TEST_SUITE_P(
    Table, SemVerValid,
    ::testing::Values(
        ValidCase{"0.5.9", 0, 5, 9, {}, {}}, ValidCase{"0.0.0", 0, 0, 0, {}, {}},
        ValidCase{"10.20.30", 10, 20, 30, {}, {}}, ValidCase{"1.0.0-alpha", 1, 0, 0, {"alpha"}, {}},
        ValidCase{"1.0.0-alpha.1", 1, 0, 0, {"alpha", "1"}, {}},
        ValidCase{"1.0.0-0.3.7", 1, 0, 0, {"0", "3", "7"}, {}},
        ValidCase{"1.0.0-x.7.z.92", 1, 0, 0, {"x", "7", "z", "92"}, {}},
        ValidCase{"1.0.0-x-y-z.--", 1, 0, 0, {"x-y-z", "--"}, {}},
        ValidCase{"1.0.0-alpha-a.b-c", 1, 0, 0, {"alpha-a", "b-c"}, {}},
        ValidCase{"1.0.0-0A.is.legal", 1, 0, 0, {"0A", "is", "legal"}, {}},
        ValidCase{"1.0.0+20130313144700", 1, 0, 0, {}, {"20130313144700"}},
        ValidCase{"1.0.0-beta+exp.sha.5114f85", 1, 0, 0, {"beta"}, {"exp", "sha", "5114f85"}},
        ValidCase{"1.0.0+21AF26D3----117B344092BD", 1, 0, 0, {}, {"21AF26D3----117B344092BD"}},
        ValidCase{"1.0.0+001", 1, 0, 0, {}, {"001"}},  // leading zeros are fine in build data
        ValidCase{"18446744073709551615.0.0", std::numeric_limits<std::uint64_t>::max(), 0, 0, {}, {}}));

class SemVerInvalid : public ::testing::TestWithParam<std::string_view> {};

TEST_P(SemVerInvalid, IsRejected) {
    EXPECT_FALSE(SemVer::parse(GetParam()).has_value()) << GetParam();
}

// Leading zeros are refused in the three main numbers and in numeric pre-release identifiers
// (`1.2.3-01`), unlike in build data. Empty identifiers, as in `a..b`, and spaces at either end
// are refused too.
INSTANTIATE_TEST_SUITE_P(Table, SemVerInvalid,
                         ::testing::Values("", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.03", "v1.2.3",
                                           " 1.2.3", "1.2.3 ", "1.2.-3", "+1.2.3", "1.2.3-", "1.2.3+",
                                           "1.2.3-+b", "1.2.3-a..b", "1.2.3-01", "1.2.3-a.001", "1.2.3+a..b",
                                           "1.2.3-a_b", "1.2.3+é", "1.2.3+a+b", "1..3", "a.b.c",
                                           "18446744073709551616.0.0"));

// Each version is strictly lower than the next (the chain from semver.org item 11, and more).
TEST(SemVerOrder, AscendingChain) {
    // The chain covers each rule in turn: numbers compare by value (`0.5.9` before `0.5.10`),
    // numeric identifiers come before alphanumeric ones, a longer list follows its own prefix, and
    // a release follows its pre-releases.
    const std::vector<std::string_view> chain = {
        "0.5.9",       "0.5.10",        "0.6.0",
        "1.0.0-0",     "1.0.0-2",       "1.0.0-10",
        "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
        "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
        "1.0.0-rc.1",  "1.0.0",         "1.0.1",
        "1.1.0",       "2.0.0",         "10.0.0",
    };
    // Neighbours are compared in both directions, so an operator that answers the same whichever
    // way round it is asked is caught.
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
        const auto lower = SemVer::parse(chain[i]);
        const auto higher = SemVer::parse(chain[i + 1]);
        ASSERT_TRUE(lower && higher) << chain[i] << " / " << chain[i + 1];
        EXPECT_LT(*lower, *higher) << chain[i] << " < " << chain[i + 1];
        EXPECT_GT(*higher, *lower) << chain[i + 1] << " > " << chain[i];
        EXPECT_NE(*lower, *higher);
    }
}

// Both numbers exceed 64 bits. The first has 20 digits and the second 21, so comparing them as
// text would give the reverse answer, since `9` sorts after `1`.
TEST(SemVerOrder, NumericIdentifiersCompareByValueEvenBeyond64Bits) {
    EXPECT_LT(*SemVer::parse("1.0.0-99999999999999999999"), *SemVer::parse("1.0.0-100000000000000000000"));
}

// Both `<=>` and `==` are checked because C++ lets a type define them separately, and the two must
// agree on leaving build data out.
TEST(SemVerOrder, BuildMetadataIsIgnored) {
    const auto plain = *SemVer::parse("1.2.3-rc.1");
    for (const auto text : {"1.2.3-rc.1+build.5", "1.2.3-rc.1+zzz", "1.2.3-rc.1+0"}) {
        const auto with_build = *SemVer::parse(text);
        EXPECT_EQ(plain <=> with_build, std::strong_ordering::equal) << text;
        EXPECT_EQ(plain, with_build) << text;
    }
}

}  // namespace
}  // namespace shell
