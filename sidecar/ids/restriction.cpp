/*
 * Decides whether a model value satisfies an IDS value, which is either one simple literal or a
 * set of XSD facets over a base type. Restriction::add checks and stores facets one at a time, and
 * matches() later tests a value against what was stored. Comparison depends on the value's kind:
 * numbers within a tolerance, dates, times and durations by what they mean, other text exactly.
 * Patterns are compiled once, when added, and reused for each value. The base must be set before
 * bounds are added, because add() checks them against it.
 */
#include "ids/restriction.hpp"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <exception>
#include "ids/ids_schema.hpp"
#include "ids/value_kind.hpp"

namespace ifc_sidecar::ids {

namespace {

// Counts code points by skipping continuation bytes (10xxxxxx), so that length facets count
// characters and not bytes: "año" takes 4 bytes and has length 3.
std::size_t utf8_length(const std::string& text) {
    std::size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

// Dates, times and durations compare as what they stand for: the value's own IFC type decides,
// else the restriction's base.
std::optional<ValueKind> temporal_kind(const ifc::DataValue& value, const std::string& base) {
    if (value.kind != ifc::DataValue::Kind::Text) return std::nullopt;
    if (auto kind = temporal_kind_of_ifc_type(value.type)) return kind;
    if (auto kind = value_kind_of_base(base); kind && is_temporal(*kind)) return kind;
    return std::nullopt;
}

// Gives a negative, zero or positive order, or nothing when either text does not parse as the
// given kind. Callers treat nothing as no match, so a malformed date is neither equal to a literal
// nor within a bound.
std::optional<int> compare_as(ValueKind kind, const std::string& actual, const std::string& literal) {
    auto a = parse_temporal(kind, actual);
    auto b = parse_temporal(kind, literal);
    if (!a || !b) return std::nullopt;
    return compare_temporal(*a, *b);
}

// Compares a value with one literal, for both simple values and enumerations. Text with a temporal
// kind is compared by meaning and other text byte for byte. A number needs a literal that parses
// as one, so 5 equals "5.0" but never "five". A boolean must be spelled exactly like the literal.
bool equal_literal(const ifc::DataValue& value, const std::string& literal, const std::string& base) {
    using Kind = ifc::DataValue::Kind;
    switch (value.kind) {
        case Kind::Text:
            if (auto kind = temporal_kind(value, base)) return compare_as(*kind, value.text, literal) == 0;
            return value.text == literal;
        case Kind::Boolean:
            return value.text == literal;
        case Kind::Number: {
            auto expected = parse_number(literal);
            return expected && nearly_equal(value.number, *expected);
        }
        default:
            return false;
    }
}

}  // namespace

bool nearly_equal(double actual, double expected) {
    // The tolerance has a fixed part, which still works around zero, and a part relative to the
    // expected value. For 1000 it is 0.000001 + 0.001 = 0.001001, so 1000.001 is equal and
    // 1000.002 is not. For 0 it is 0.000001.
    double tolerance = 1e-6 + 1e-6 * std::fabs(expected);
    // A few units in the last place absorb the rounding of the bound itself.
    double slack = 4 * DBL_EPSILON * std::max(std::fabs(actual), std::fabs(expected));
    return std::fabs(actual - expected) <= tolerance + slack;
}

std::optional<double> parse_number(std::string_view text) {
    // XML Schema: optional sign, digits with at most one '.', optional exponent. "INF" and "NaN"
    // never come up as requirement values.
    std::size_t i = 0;
    // The text is checked by hand first, because from_chars would also take words such as "inf",
    // which this grammar leaves out. No spaces are skipped, so " 5" is refused.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    bool dot = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            ++digits;
        else if (text[i] == '.' && !dot)
            dot = true;
        else
            break;
    }
    // The dot is not counted as a digit, so "." and "-." end here, while ".5" and "5." go on.
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponent = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++exponent;
        // An exponent mark needs digits after it: "1e" and "1e+" are refused, "1e+3" is not.
        if (exponent == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    std::string copy(text);
    // A final dot is dropped from the copy, so "12." is read as 12.
    if (copy.back() == '.') copy.pop_back();
    if (copy.empty() || copy == "+" || copy == "-") return std::nullopt;
    double value = 0;
    // from_chars accepts a leading minus but no plus, so "+2.5" is read from the 2.
    auto start = copy.data() + (copy.front() == '+' ? 1 : 0);
    auto [end, ec] = std::from_chars(start, copy.data() + copy.size(), value);
    // Well-formed text can still fail here: "1e999" lies outside the range of a double and gives
    // no value.
    if (ec != std::errc() || end != copy.data() + copy.size()) return std::nullopt;
    return value;
}

// An optional sign and at least one digit: "-12" and "+7" are accepted, "", "+" and "1.0" are not.
// The size of the number is not checked, so a caller that converts it must handle overflow itself,
// as add() does.
bool is_integer_literal(std::string_view text) {
    std::size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    if (i >= text.size()) return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// Returns nothing when the expression cannot be compiled. why may be null; otherwise it is set on
// success too, to None. Error kinds other than length and complexity are all reported as Syntax.
std::optional<Pattern> Pattern::compile(const std::string& expression, PatternError* why) {
    auto compiled = xsd_regex::compile(expression);
    if (why) {
        using E = xsd_regex::Error;
        *why = compiled.error == E::None         ? PatternError::None
               : compiled.error == E::TooLong    ? PatternError::TooLong
               : compiled.error == E::TooComplex ? PatternError::TooComplex
                                                 : PatternError::Syntax;
    }
    if (!compiled.program) return std::nullopt;
    Pattern pattern;
    pattern.expression_ = expression;
    pattern.program_ = std::move(compiled.program);
    return pattern;
}

bool Pattern::matches(const std::string& text) const {
    // compile() returns a pattern only with its program set, which is what this dereference relies
    // on.
    return program_->matches(text);
}

namespace {

// A refused expression may be megabytes long: messages quote its start only.
std::string quoted_start(const std::string& expression) {
    constexpr std::size_t kQuoted = 80;
    if (expression.size() <= kQuoted) return expression;
    // If the cut would fall inside a UTF-8 character, it moves back to where that character
    // starts. With a two-byte "ñ" at bytes 79 and 80, the quote keeps bytes 0 to 78.
    std::size_t cut = kQuoted;
    while (cut > 0 && (static_cast<unsigned char>(expression[cut]) & 0xC0) == 0x80) --cut;
    return expression.substr(0, cut) + "…";
}

}  // namespace

// The message for TooLong does not quote the expression, just the limit. The cases must be kept in
// step with pattern_error_en.
std::string pattern_error_es(PatternError error, const std::string& expression) {
    switch (error) {
        case PatternError::TooLong:
            return "el patrón ocupa más de " + std::to_string(xsd_regex::kMaxExpressionBytes / 1024) +
                   " KB, más de lo que se puede comprobar";
        case PatternError::TooComplex:
            return "el patrón «" + quoted_start(expression) +
                   "» es demasiado complejo para comprobarlo (demasiadas repeticiones o anidamientos)";
        default:
            return "el patrón «" + quoted_start(expression) + "» no es una expresión regular de XML Schema";
    }
}

std::string pattern_error_en(PatternError error, const std::string& expression) {
    switch (error) {
        case PatternError::TooLong:
            return "the pattern is longer than " + std::to_string(xsd_regex::kMaxExpressionBytes / 1024) +
                   " KB, more than can be checked";
        case PatternError::TooComplex:
            return "the pattern '" + quoted_start(expression) +
                   "' is too complex to check (too many repetitions or nested groups)";
        default:
            return "the pattern '" + quoted_start(expression) + "' is not an XML Schema regular expression";
    }
}

FacetError Restriction::add(const std::string& kind, const std::string& value) {
    auto bound = [&](std::optional<std::string>& out) {
        // A bound must be a value of its base; bounds on a text are the audit's to refuse.
        auto base_kind = value_kind_of_base(base);
        // The check applies when the base is numeric or temporal: with a numeric base, the bound
        // "abc" is refused as NotOfBase. With an unknown or text base the literal is stored
        // unchecked.
        if (base_kind && (is_numeric(*base_kind) || is_temporal(*base_kind)) && !fits_kind(*base_kind, value))
            return FacetError::NotOfBase;
        out = value;
        return FacetError::None;
    };
    auto size = [&](std::optional<std::size_t>& out) {
        // The integer test comes first, so front() is never called on an empty value. Any minus
        // sign is refused, even in "-0", because stoull would accept negative text and wrap it
        // round to a huge size.
        if (!is_integer_literal(value) || value.front() == '-') return FacetError::NotALength;
        try {
            // stoull throws when the digits exceed its range, and the handler reports that as
            // NotALength as well.
            out = static_cast<std::size_t>(std::stoull(value));
        } catch (const std::exception&) {
            return FacetError::NotALength;
        }
        return FacetError::None;
    };
    FacetError error = FacetError::None;
    if (kind == "enumeration")
        enumeration.push_back(value);
    else if (kind == "pattern") {
        PatternError why = PatternError::None;
        // Compiling here lets a bad expression be refused with its reason when the restriction is
        // read, before any value is tested.
        if (auto pattern = Pattern::compile(value, &why))
            patterns.push_back(std::move(*pattern));
        else
            error = why == PatternError::TooLong      ? FacetError::PatternTooLong
                    : why == PatternError::TooComplex ? FacetError::PatternTooComplex
                                                      : FacetError::NotAPattern;
    } else if (kind == "minInclusive")
        error = bound(min_inclusive);
    else if (kind == "maxInclusive")
        error = bound(max_inclusive);
    else if (kind == "minExclusive")
        error = bound(min_exclusive);
    else if (kind == "maxExclusive")
        error = bound(max_exclusive);
    else if (kind == "length")
        error = size(length);
    else if (kind == "minLength")
        error = size(min_length);
    else if (kind == "maxLength")
        error = size(max_length);
    else if (kind != "totalDigits" && kind != "fractionDigits" && kind != "whiteSpace")
        error = FacetError::UnknownKind;
    // facets keeps the accepted facets in the order they were added; a refused one leaves the
    // restriction unchanged. Adding the same bound twice overwrites the typed field, yet both
    // entries stay in this list.
    if (error == FacetError::None) facets.push_back({kind, value});
    return error;
}

// Facets of different kinds must all hold, but among several enumerations or several patterns one
// match is enough. A simple value decides alone, before any facet is looked at. A restriction with
// no facets accepts every text, number and boolean.
bool Restriction::matches(const ifc::DataValue& value) const {
    using Kind = ifc::DataValue::Kind;
    if (value.kind != Kind::Text && value.kind != Kind::Number && value.kind != Kind::Boolean) return false;
    if (simple) return equal_literal(value, *simple, base);
    if (!enumeration.empty()) {
        bool any = false;
        for (const auto& literal : enumeration) any = any || equal_literal(value, literal, base);
        if (!any) return false;
    }
    if (!patterns.empty()) {
        // A pattern describes text, and a boolean is its word; a number never matches one.
        if (value.kind == Kind::Number) return false;
        bool any = false;
        for (const auto& pattern : patterns) any = any || pattern.matches(value.text);
        if (!any) return false;
    }
    const auto temporal = temporal_kind(value, base);
    // An absent bound holds. One literal test serves all four bounds, with the comparison passed
    // in as holds(value, limit, tolerance).
    auto bound = [&](const std::optional<std::string>& literal, auto&& holds) {
        if (!literal) return true;
        if (temporal) {
            // Exact: a date has no rounding to forgive.
            auto order = compare_as(*temporal, value.text, *literal);
            // The order of the two moments is compared with zero, so the same four comparisons
            // work for dates: a value before the limit gives a negative order, which fails
            // minInclusive and passes maxExclusive.
            return order && holds(static_cast<double>(*order), 0.0, 0.0);
        }
        // Text that is not temporal and booleans never satisfy a bound, nor does a number whose
        // limit does not parse.
        if (value.kind != Kind::Number) return false;
        auto limit = parse_number(*literal);
        if (!limit) return false;
        double tolerance = 1e-6 + 1e-6 * std::fabs(*limit);
        return holds(value.number, *limit, tolerance);
    };
    // The tolerance widens inclusive bounds and narrows exclusive ones, so a value that counts as
    // equal to the limit is in for the first and out for the second. With a limit of 1000, the
    // value 1000.0005 meets maxInclusive and fails minExclusive.
    if (!bound(min_inclusive, [](double v, double b, double t) { return v >= b - t; })) return false;
    if (!bound(max_inclusive, [](double v, double b, double t) { return v <= b + t; })) return false;
    if (!bound(min_exclusive, [](double v, double b, double t) { return v > b + t; })) return false;
    if (!bound(max_exclusive, [](double v, double b, double t) { return v < b - t; })) return false;
    if (length || min_length || max_length) {
        std::size_t size = utf8_length(value.text);
        if (length && size != *length) return false;
        if (min_length && size < *min_length) return false;
        if (max_length && size > *max_length) return false;
    }
    return true;
}

// Wraps plain text as a value without an IFC type, so only the base can make it compare as a date
// or time. Numeric bounds do not hold for it: "7" fails minInclusive 5.
bool Restriction::matches_text(const std::string& text) const {
    ifc::DataValue value;
    value.kind = ifc::DataValue::Kind::Text;
    value.text = text;
    return matches(value);
}

// Gives the accepted texts when they can be listed: the simple value or the enumeration. Patterns
// beside an enumeration narrow it further, so the answer is then nothing, as it is when there is
// no enumeration.
std::optional<std::vector<std::string>> Restriction::literals() const {
    if (simple) return std::vector<std::string>{*simple};
    if (!enumeration.empty() && patterns.empty()) return enumeration;
    return std::nullopt;
}

// Words the restriction in Spanish for reports. Literals of an enumeration are joined by commas
// and the facets by "y": the values A and B with length 1 give "uno de: A, B y de 1 caracteres".
// With nothing to describe the result is "cualquier valor".
std::string Restriction::describe() const {
    if (simple) return "'" + *simple + "'";
    std::vector<std::string> parts;
    if (!enumeration.empty()) {
        std::string list;
        for (const auto& e : enumeration) list += (list.empty() ? "" : ", ") + e;
        parts.push_back("uno de: " + list);
    }
    for (const auto& pattern : patterns) parts.push_back("que siga el patrón «" + pattern.expression() + "»");
    if (min_inclusive) parts.push_back("≥ " + *min_inclusive);
    if (min_exclusive) parts.push_back("> " + *min_exclusive);
    if (max_inclusive) parts.push_back("≤ " + *max_inclusive);
    if (max_exclusive) parts.push_back("< " + *max_exclusive);
    if (length) parts.push_back("de " + std::to_string(*length) + " caracteres");
    if (min_length) parts.push_back("de al menos " + std::to_string(*min_length) + " caracteres");
    if (max_length) parts.push_back("de como mucho " + std::to_string(*max_length) + " caracteres");
    std::string out;
    for (const auto& part : parts) out += (out.empty() ? "" : " y ") + part;
    return out.empty() ? "cualquier valor" : out;
}

}  // namespace ifc_sidecar::ids
