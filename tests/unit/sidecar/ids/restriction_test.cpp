/*
 * These tests hold the matching rules of Restriction, Pattern and the number helpers to exact
 * edges. Small builders make a value or a one-pattern restriction, and each test sets only the
 * fields it needs before calling matches. Values on both sides of a limit sit next to each other
 * in the tables, so a change of tolerance shows up as a flipped row. The tests share no state and
 * can run in any order.
 */
#include "ids/restriction.hpp"

#include <gtest/gtest.h>

namespace ifc_sidecar::ids {
namespace {

ifc::DataValue number(double value) {
    ifc::DataValue v;
    v.kind = ifc::DataValue::Kind::Number;
    v.number = value;
    // std::to_string writes six decimals, so 42 carries the text "42.000000". A match on such a
    // value that relied on its text would miss "42".
    v.text = std::to_string(value);
    return v;
}

ifc::DataValue text(std::string value) {
    ifc::DataValue v;
    v.text = std::move(value);
    return v;
}

// A pattern that does not compile is recorded as a failure and yields a restriction without
// patterns, so the calling test carries on instead of dereferencing an empty result.
Restriction pattern(const std::string& expression) {
    Restriction r;
    auto compiled = Pattern::compile(expression);
    EXPECT_TRUE(compiled.has_value()) << expression;
    if (compiled) r.patterns.push_back(std::move(*compiled));
    return r;
}

// The two tolerances add up: for an expected 1 the margin is 0.000001 + 1 * 0.000001 = 0.000002,
// so 0.999998 is equal and 0.9999979 is not. For 100000 it is 0.000001 + 0.1 = 0.100001, and for 0
// just the absolute part remains.
TEST(IdsRestriction, RealsCompareWithinOneMillionthAbsoluteAndRelative) {
    struct Case {
        double actual, expected;
        bool equal;
    } cases[] = {
        {0.000001, 0, true},
        {0.0000011, 0, false},
        {0.999998, 1, true},
        {0.9999979, 1, false},
        {-1.000002, -1, true},
        {-1.00000200001, -1, false},
        {100000.100001, 100000, true},
        {100000.1000011, 100000, false},
        {42, 42, true},
        {42.1, 42, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nearly_equal(c.actual, c.expected), c.equal) << c.actual << " vs " << c.expected;
}

// The margin around 0 is 0.000001. An inclusive bound accepts values that far outside it, while an
// exclusive one wants them further inside: 0.0000009 is above zero yet does not match above_zero.
TEST(IdsRestriction, BoundsWidenWhenInclusiveAndNarrowWhenExclusive) {
    Restriction above_zero;
    above_zero.min_exclusive = "0";
    Restriction at_least_zero;
    at_least_zero.min_inclusive = "0";
    Restriction below_zero;
    below_zero.max_exclusive = "0";
    Restriction at_most_zero;
    at_most_zero.max_inclusive = "0";
    struct Case {
        const Restriction& restriction;
        double value;
        bool matches;
    } cases[] = {
        {above_zero, 0.0000011, true},    {above_zero, 0.0000009, false},
        {at_least_zero, -0.000001, true}, {at_least_zero, -0.0000011, false},
        {below_zero, -0.0000011, true},   {below_zero, -0.0000009, false},
        {at_most_zero, 0.000001, true},   {at_most_zero, 0.0000011, false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.restriction.matches(number(c.value)), c.matches) << c.value;
    EXPECT_FALSE(above_zero.matches(text("5"))) << "a bound compares numbers, not text";
}

TEST(IdsRestriction, PatternsAreAnchoredAndOnlyMatchText) {
    struct Case {
        std::string expression, subject;
        bool matches;
    } cases[] = {
        {"abc", "abc", true},           {"abc", "xabc", false},      {"abc", "abcx", false},
        {"[A-Z]{2}\\d+", "EF25", true}, {"Foo_.*", "Foo_Bar", true}, {"Foo_.*", "AFoo_Bar", false},
        {"\\d+\\/\\d+", "12/34", true},  // "\/" is read as '/'
    };
    for (const auto& c : cases)
        EXPECT_EQ(pattern(c.expression).matches(text(c.subject)), c.matches) << c.expression;
    // ".*" would accept the text that number() fills in, so the refusal has to come from the
    // value's kind.
    EXPECT_FALSE(pattern(".*").matches(number(42))) << "a pattern never matches a number";
    EXPECT_FALSE(Pattern::compile("[unclosed").has_value());
}

TEST(IdsRestriction, NumbersFollowXmlSchemaLexicalForms) {
    struct Case {
        const char* literal;
        bool number, integer;
    } cases[] = {
        {"42", true, true},   {"-42", true, true},      {"42.", true, false},   {"42.0", true, false},
        {"1e3", true, false}, {"-1.5E-2", true, false}, {"42,3", false, false}, {"123,4.5", false, false},
        {"", false, false},   {"abc", false, false},    {"1e", false, false},
    };
    for (const auto& c : cases) {
        // The two parsers are checked separately because "42." and "42.0" are numbers without
        // being integer literals.
        EXPECT_EQ(parse_number(c.literal).has_value(), c.number) << c.literal;
        EXPECT_EQ(is_integer_literal(c.literal), c.integer) << c.literal;
    }
}

TEST(IdsRestriction, EnumerationsAndSimpleValuesAreCaseSensitiveAndCastNumbers) {
    Restriction materials;
    materials.enumeration = {"Hormigón", "Acero"};
    EXPECT_TRUE(materials.matches(text("Acero")));
    EXPECT_FALSE(materials.matches(text("acero")));
    Restriction forty_two;
    forty_two.simple = "42";
    EXPECT_TRUE(forty_two.matches(number(42.0)));
    EXPECT_FALSE(forty_two.matches(text("42.0")));
    Restriction lengths;
    lengths.min_length = 2;
    lengths.max_length = 3;
    // In UTF-8 these two letters take four bytes, so counting bytes would exceed the maximum of 3.
    EXPECT_TRUE(lengths.matches(text("ñú")));  // characters, not bytes
    EXPECT_FALSE(lengths.matches(text("abcd")));
}

}  // namespace
}  // namespace ifc_sidecar::ids
