#pragma once
// An IDS value: a simple value or an XML Schema restriction (enumeration, pattern, bounds,
// lengths), and how a value of the model is compared with it.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ids/xsd_regex.hpp"
#include "ifc/relations.hpp"

namespace ifc_sidecar::ids {

// Reals compare equal within 1e-6 absolute plus 1e-6 relative to the expected value.
bool nearly_equal(double actual, double expected);
// Parses a number as XML Schema writes doubles and decimals ("42", "-1.5", "1e3", "42."). No
// thousands separators, no commas.
std::optional<double> parse_number(std::string_view text);
bool is_integer_literal(std::string_view text);

// Why an expression is no pattern: not XML Schema's syntax, or beyond what the matcher takes
// (xsd_regex::kMaxExpressionBytes, xsd_regex::kMaxStates).
enum class PatternError { None, Syntax, TooLong, TooComplex };

// A compiled XML Schema regular expression (implicitly anchored at both ends). Matching takes
// time in proportion to the text's length, whatever the expression.
class Pattern {
public:
    static std::optional<Pattern> compile(const std::string& expression, PatternError* why = nullptr);
    bool matches(const std::string& text) const;
    const std::string& expression() const { return expression_; }

private:
    std::string expression_;
    std::shared_ptr<const xsd_regex::Program> program_;
};

// The refusal of a pattern in words, for the pages (Spanish) and the logs (English).
std::string pattern_error_es(PatternError error, const std::string& expression);
std::string pattern_error_en(PatternError error, const std::string& expression);

// One facet of an XML Schema restriction as written: its element name ("enumeration", "pattern",
// "minInclusive", "totalDigits"...) and its value attribute.
struct RestrictionFacet {
    std::string kind;
    std::string value;
    bool operator==(const RestrictionFacet&) const = default;
};

// Why a facet could not be taken into a restriction.
enum class FacetError {
    None,
    UnknownKind,
    NotOfBase,
    NotALength,
    NotAPattern,
    PatternTooLong,
    PatternTooComplex
};

struct Restriction {
    std::optional<std::string> simple;  // a simpleValue
    // Every facet of a restriction in document order, so that writing it back loses neither the
    // kinds the checker does not use (totalDigits...) nor their order. The fields below are what
    // the checker reads; add() keeps both in step.
    std::vector<RestrictionFacet> facets;
    std::string base;  // xs:string, xs:double...: for a restriction
    std::vector<std::string> enumeration;
    std::vector<Pattern> patterns;
    std::optional<std::string> min_inclusive, max_inclusive, min_exclusive, max_exclusive;
    std::optional<std::size_t> length, min_length, max_length;

    // Records a facet and applies it to the checker's fields; on an error nothing is recorded.
    // Bounds are read in the kind of `base`, which is therefore set first.
    FacetError add(const std::string& kind, const std::string& value);

    bool matches(const ifc::DataValue& value) const;
    bool matches_text(const std::string& text) const;  // a name, a class, a system
    // The set of literal values this restriction allows, when it is a simple value or an
    // enumeration (nullopt when it is open).
    std::optional<std::vector<std::string>> literals() const;
    // Spanish: "'Ladrillo'", "uno de: Hormigón, Acero", "que siga el patrón «…»"...
    std::string describe() const;
};

}  // namespace ifc_sidecar::ids
