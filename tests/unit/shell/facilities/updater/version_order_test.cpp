/*
 * Compares pairs of versions with is_newer_release and expects true only for a strictly greater
 * candidate. Semantic-version precedence decides first, and build metadata counts only on a tie,
 * so 0.5.8+99 stays below 0.5.9.
 */
#include "updater/version_order.hpp"

#include <gtest/gtest.h>

namespace {

using shell::SemVer;
using shell::facilities::updater::is_newer_release;

struct Case {
    const char* candidate;
    const char* current;
    bool newer;
};

TEST(ReleaseVersionOrder, OnlyAStrictlyGreaterVersionIsAnUpdate) {
    // Numeric metadata compares by value, so +2 is below +10, yet +007 ranks above +7 although the
    // values are equal.
    const Case cases[] = {
        {"0.5.9", "0.5.9", false},
        {"0.5.8", "0.5.9", false},
        {"0.5.10", "0.5.9", true},  // numeric, not textual
        {"0.6.0", "0.5.9", true},
        {"1.0.0", "0.99.99", true},
        {"0.5.9", "0.5.10", false},
        {"0.6.0-beta.1", "0.5.9", true},
        {"0.5.9-rc.1", "0.5.9", false},  // a release is greater than its pre-releases
        {"0.5.9", "0.5.9-rc.1", true},
        {"1.0.0-alpha.10", "1.0.0-alpha.9", true},
        {"1.0.0-alpha.beta", "1.0.0-alpha.1", true},  // alphanumeric after numeric
        {"1.0.0-alpha.1", "1.0.0-alpha", true},
        {"0.5.9+2", "0.5.9", true},  // build metadata breaks the tie
        {"0.5.9+2", "0.5.9+10", false},
        {"0.5.9+b", "0.5.9+a", true},
        {"0.5.9+build.1", "0.5.9+build", true},
        {"0.5.9+007", "0.5.9+7", true},
        {"0.5.9+1", "0.5.9+1", false},
        {"0.5.8+99", "0.5.9", false},
    };
    for (const auto& c : cases) {
        const auto candidate = SemVer::parse(c.candidate);
        const auto current = SemVer::parse(c.current);
        // Both results are dereferenced below, so a row that does not parse ends the test here.
        ASSERT_TRUE(candidate && current) << c.candidate << " / " << c.current;
        EXPECT_EQ(is_newer_release(*candidate, *current), c.newer) << c.candidate << " over " << c.current;
    }
}

}  // namespace
