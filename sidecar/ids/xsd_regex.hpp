#pragma once
// XML Schema regular expressions, compiled to a Thompson automaton and matched by following every
// state at once: time grows with the text's length times the automaton's size and never
// backtracks, memory is the automaton plus two lists of its states. The expression is anchored at
// both ends, as XML Schema reads it; the dialect has no back-references, anchors or lazy repeats,
// so nothing of it needs backtracking.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ifc_sidecar::ids::xsd_regex {

// Longer expressions are no pattern a person types; compiled size is bounded separately, since
// counted repeats multiply it ("(\d{100}){100}").
inline constexpr std::size_t kMaxExpressionBytes = 16 * 1024;
inline constexpr std::size_t kMaxStates = 50'000;
inline constexpr int kMaxNesting = 100;

enum class Error { None, Syntax, TooLong, TooComplex };

class CharSet;

struct State {
    enum class Op : std::uint8_t { Char, Set, Split, Jump, Match } op;
    std::uint32_t next = 0;   // Char, Set, Jump; first branch of Split
    std::uint32_t other = 0;  // second branch of Split
    std::uint32_t value = 0;  // Char: the code point; Set: index into sets
};

class Program {
public:
    // Whole-text match of UTF-8 text; a byte that is no UTF-8 reads as U+FFFD.
    bool matches(std::string_view text) const;

private:
    friend struct Compiler;
    std::vector<State> states_;
    std::vector<std::shared_ptr<const CharSet>> sets_;
    std::uint32_t start_ = 0;
};

struct CompileResult {
    std::shared_ptr<const Program> program;  // null on an error
    Error error = Error::None;
    std::size_t position = 0;  // byte offset of a syntax error
};

CompileResult compile(std::string_view expression);

}  // namespace ifc_sidecar::ids::xsd_regex
