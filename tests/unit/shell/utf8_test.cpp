/*
 * Checks the conversion of arbitrary bytes to valid UTF-8, in which bad bytes become U+FFFD and
 * good sequences pass unchanged. One table of named inputs and expected outputs drives a single
 * parameterised test. It covers valid text, the bounds of each sequence length, forbidden
 * encodings and sequences cut short.
 */
#include "shell/utf8.hpp"

#include <gtest/gtest.h>

#include "named_case.hpp"

namespace shell {
namespace {

// A macro rather than a constant, because adjacent string literals join at compile time: `"ok" R`
// is one literal.
#define R "\xEF\xBF\xBD"  // U+FFFD

// The base part is initialised first, so each entry of the table begins with its case name.
struct LossyCase : test_support::NamedCase {
    std::string_view input;
    std::string_view expected;
};

class Utf8Lossy : public ::testing::TestWithParam<LossyCase> {};

// The number of replacements matters: `E2 82` is a valid start cut short and gives one, while `ED
// A0 80` gives three, because `A0` may not follow `ED` and each byte then stands alone.
TEST_P(Utf8Lossy, ReplacesEachMaximalInvalidSubpart) {
    EXPECT_EQ(utf8_lossy(GetParam().input), GetParam().expected);
}

// The entry with a NUL passes its length, since a view built from a plain literal would end at the
// zero byte.
INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Lossy,
    ::testing::Values(LossyCase{"empty", "", ""}, LossyCase{"ascii", "index.html", "index.html"},
                      LossyCase{"valid_all_lengths", "\x24\xC2\xA2\xE2\x82\xAC\xF0\x90\x8D\x88",
                                "\x24\xC2\xA2\xE2\x82\xAC\xF0\x90\x8D\x88"},
                      LossyCase{"valid_edges", "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF",
                                "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF"},
                      LossyCase{"nul_is_valid", std::string_view("a\0b", 3), std::string_view("a\0b", 3)},
                      // The worked example of the Unicode standard, section 3.9 (U+FFFD substitution).
                      LossyCase{"unicode_example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
                                "a" R R R "b" R "c" R R "d"},
                      LossyCase{"lone_continuation", "\x80", R},
                      LossyCase{"bytes_never_valid", "\xC0\xC1\xF5\xFF", R R R R},
                      LossyCase{"overlong_two_bytes", "\xC0\xAF", R R},
                      LossyCase{"overlong_three_bytes", "\xE0\x80\xAF", R R R},
                      LossyCase{"overlong_four_bytes", "\xF0\x80\x80\xAF", R R R R},
                      LossyCase{"surrogate", "\xED\xA0\x80", R R R},
                      LossyCase{"above_10FFFF", "\xF4\x90\x80\x80", R R R R},
                      LossyCase{"truncated_at_end", "ok\xE2\x82", "ok" R},
                      LossyCase{"truncated_four_then_ascii", "\xF0\x9F\x98z", R "z"},
                      LossyCase{"truncated_then_valid", "\xE2\x82\xE2\x82\xAC", R "\xE2\x82\xAC"},
                      LossyCase{"latin1_byte_in_path", "caf\xE9.html", "caf" R ".html"}),
    test_support::case_name);

#undef R

}  // namespace
}  // namespace shell
