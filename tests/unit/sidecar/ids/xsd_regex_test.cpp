// XML Schema patterns: the dialect's own classes and syntax, its refusals, and expressions that
// make a backtracking matcher take exponential time or a compiler take memory without bound.
#include <gtest/gtest.h>

#include <string>

#include "ids/restriction.hpp"
#include "ids/xsd_regex.hpp"

namespace ifc_sidecar::ids {
namespace {

bool matches(const std::string& expression, const std::string& text) {
    auto pattern = Pattern::compile(expression);
    EXPECT_TRUE(pattern) << expression;
    return pattern && pattern->matches(text);
}

TEST(XsdPattern, MatchesTheDialectsClassesAndOperators) {
    struct Case {
        const char* expression;
        const char* text;
        bool matches;
    } cases[] = {
        // anchored at both ends; '^' and '$' are ordinary characters
        {"ab|cd", "cd", true},
        {"ab|cd", "abcd", false},
        {"a^b$", "a^b$", true},
        {"(a|)b", "b", true},
        {"()", "", true},
        // repeats
        {"a{2,3}", "aaa", true},
        {"a{2,3}", "aaaa", false},
        {"a{2,}", "aaaaa", true},
        {"a{0}b", "b", true},
        {"(ab){2}", "abab", true},
        {"(a*)*b", "aaab", true},
        {"(a?){3}", "aa", true},
        // '.' is anything but a line break
        {".", "\n", false},
        {".", "é", true},
        // multi-character escapes with their XML Schema meaning
        {"\\d+", "12\u0663", true},  // ARABIC-INDIC DIGIT THREE is a decimal digit
        {"\\d", "a", false},
        {"\\w+", "Muro_1", false},  // '_' is punctuation
        {"\\w+", "Muro1é", true},
        {"\\W", "-", true},
        {"\\s\\S", " x", true},
        {"\\i\\c*", "_muro-1.a", true},
        {"\\i", "1", false},
        {"\\I", "1", true},
        {"\\C", "-", false},
        // categories, complements and blocks
        {"\\p{Lu}\\p{Ll}+", "Ñandú", true},
        {"\\p{Lu}", "ñ", false},
        {"\\P{L}", "1", true},
        {"\\p{N}", "\u00bd", true},  // VULGAR FRACTION ONE HALF is a number
        {"\\p{IsBasicLatin}+", "abc", true},
        {"\\p{IsBasicLatin}", "é", false},
        {"\\p{IsGreek}", "\u03bb", true},
        // classes: ranges, negation, subtraction, escapes and dashes
        {"[a-z-[aeiou]]+", "xyz", true},
        {"[a-z-[aeiou]]", "e", false},
        {"[^a-c]", "d", true},
        {"[^a-c]", "b", false},
        {"[\\d-[3]]", "3", false},
        {"[\\p{L}-[\\p{Lu}]]", "a", true},
        {"[\\p{L}-[\\p{Lu}]]", "A", false},
        {"[-a]", "-", true},
        {"[a-]", "-", true},
        {"[--a]", "0", true},  // a first range may start at the dash
        {"[--a]", "b", false},
        {"{[0-9]}", "{7}", true},  // a brace where no count can be is itself
        {"[+\\-]", "-", true},
        {"[\\[\\]]", "]", true},
        {"[0-9,A-Z,a-z,_$]*", "A_$,9", true},
        {"[^@]+@[^\\.]+\\..+", "ana@obra.es", true},
        {"\\d+\\/\\d+", "12/34", true},  // "\/" is read as '/'
        // text that is no UTF-8 reads as U+FFFD and still matches what allows anything
        {".*", "Muro\xff", true},
        {"Muro", "Mur\xff", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matches(c.expression, c.text), c.matches) << c.expression << " ~ " << c.text;
}

TEST(XsdPattern, RefusesWhatIsNotTheDialectAndWhatIsTooLarge) {
    struct Case {
        std::string expression;
        PatternError error;
    } cases[] = {
        {"[a-", PatternError::Syntax},  // cut short at each place a character may follow
        {"[a-\\", PatternError::Syntax},
        {"[^", PatternError::Syntax},
        {"a{1,", PatternError::Syntax},
        {"\\", PatternError::Syntax},
        {"(?i)muro", PatternError::Syntax},
        {"a**", PatternError::Syntax},
        {"a{2,1}", PatternError::Syntax},
        {"a{,2}", PatternError::Syntax},
        {"a{", PatternError::Syntax},
        {"a{x}", PatternError::Syntax},
        {"(a", PatternError::Syntax},
        {"a)", PatternError::Syntax},
        {"[]", PatternError::Syntax},
        {"[z-a]", PatternError::Syntax},
        {"[a-c-e]", PatternError::Syntax},
        {"\\q", PatternError::Syntax},
        {"\\1", PatternError::Syntax},  // no back-references
        {"\\p{Xx}", PatternError::Syntax},
        {"\\p{IsNoSuchBlock}", PatternError::Syntax},
        {"\\p{L", PatternError::Syntax},
        {"[a-\\d]", PatternError::Syntax},
        {"\xff", PatternError::Syntax},
        {std::string(6 * 1024 * 1024, 'a'), PatternError::TooLong},
        {"(\\d{1000}){1000}", PatternError::TooComplex},
        {"((a{1000}){1000}){1000}", PatternError::TooComplex},
        {"(){99999999999}", PatternError::TooComplex},
        {std::string(200, '(') + std::string(200, ')'), PatternError::TooComplex},
        {std::string(200, '[') + "a" + std::string(200, ']'), PatternError::Syntax},
        {"[a-[" + std::string("b-[c-[d-[e") + "]]]]]", PatternError::None},
    };
    for (const auto& c : cases) {
        PatternError why = PatternError::None;
        auto pattern = Pattern::compile(c.expression, &why);
        EXPECT_EQ(pattern.has_value(), c.error == PatternError::None) << c.expression.substr(0, 60);
        EXPECT_EQ(why, c.error) << c.expression.substr(0, 60);
    }
    // The refusal quotes a long expression by its start only.
    std::string long_one = "(" + std::string(5000, 'a') + "{1000}){1000}";
    EXPECT_LT(pattern_error_es(PatternError::TooComplex, long_one).size(), 300u);
    EXPECT_NE(pattern_error_en(PatternError::TooLong, "").find("16 KB"), std::string::npos);
}

// Each of these takes a backtracking matcher time that doubles with every few characters.
TEST(XsdPattern, AmbiguousRepeatsMatchInTimeProportionalToTheText) {
    const std::string forty(40, 'a');
    const std::string name(100'000, 'a');
    const std::string fifty(50, 'a');
    struct Case {
        const char* expression;
        const std::string& text;
        int samples;
        bool matches;
    } cases[] = {
        {"(a|aa)*b", forty, 100, false}, {"(a|aa)*b", name, 1, false},      {"(a|aa)*", name, 1, true},
        {"(a*)*b", name, 1, false},      {"(a?){50}a{50}", fifty, 1, true}, {"(.*a){20}", name, 1, true},
    };
    for (const auto& c : cases) {
        auto pattern = Pattern::compile(c.expression);
        ASSERT_TRUE(pattern) << c.expression;
        for (int sample = 0; sample < c.samples; ++sample)
            ASSERT_EQ(pattern->matches(c.text), c.matches) << c.expression << " on " << c.text.size();
    }
}

}  // namespace
}  // namespace ifc_sidecar::ids
