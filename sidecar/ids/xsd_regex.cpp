/*
 * Turns an XML Schema pattern into a list of automaton states and runs UTF-8 text through it.
 * compile() has Parser build a Node tree by recursive descent, Compiler flattens the tree into
 * Program's states, and a final Match state ends the list. Parser and Compiler report trouble by
 * throwing Failure, which compile() turns into an error code and a position. matches() then
 * decodes the text one code point at a time and moves a whole set of states forward, asking
 * CharSet about the characters of classes. Expression and text go through the same decoder, so
 * both are compared as code points.
 */
#include "ids/xsd_regex.hpp"

#include <libxml/chvalid.h>
#include <libxml/xmlunicode.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace ifc_sidecar::ids::xsd_regex {

namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;

// The code point at text[i], advancing i; a byte that starts no well-formed sequence is U+FFFD and
// one byte long. `valid` says which it was.
std::uint32_t next_code_point(std::string_view text, std::size_t& i, bool* valid = nullptr) {
    // The cast keeps bytes from 0x80 up from turning negative where char is signed, which would
    // upset every comparison below.
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    if (valid) *valid = true;
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    // A continuation byte (0x80 to 0xBF) in the lead position gets length 0 and so fails. The mask
    // two lines down keeps the payload bits of the lead: 0x1F for two bytes, 0x0F for three, 0x07
    // for four.
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    bool ok = length != 0 && lead <= 0xF4 && i + length <= text.size();
    std::uint32_t cp = lead & (0x7F >> length);
    for (std::size_t k = 1; ok && k < length; ++k) {
        ok = (byte(i + k) & 0xC0) == 0x80;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Smallest code point that needs each length, so that an overlong form is refused: C1 81
    // decodes to 0x41, below the 0x80 a two-byte sequence must reach.
    static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (cp < kLeast[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
        if (valid) *valid = false;
        // Only the lead is skipped, so a broken sequence cannot swallow the good character after
        // it: E2 82 41 reads as U+FFFD, U+FFFD, 'A'.
        ++i;
        return kReplacement;
    }
    i += length;
    return cp;
}

// ---- the classes of the multi-character escapes ----

int is_space(int c) {
    return c == 0x20 || c == 0x09 || c == 0x0A || c == 0x0D;
}
// XML 1.0's Letter | '_' | ':', and NameChar, which \i and \c stand for.
int is_name_start(int c) {
    return c == '_' || c == ':' || xmlIsBaseChar(static_cast<unsigned>(c)) ||
           xmlIsIdeographic(static_cast<unsigned>(c));
}
int is_name_char(int c) {
    auto u = static_cast<unsigned>(c);
    return is_name_start(c) || c == '.' || c == '-' || xmlIsDigit(u) || xmlIsCombining(u) || xmlIsExtender(u);
}
// [#x0000-#x10FFFF]-[\p{P}\p{Z}\p{C}]
int is_word(int c) {
    return !(xmlUCSIsCatP(c) || xmlUCSIsCatZ(c) || xmlUCSIsCatC(c));
}
// Worked out as what is left when no other category claims the code point. Surrogates are not in
// the list, but the decoder has already turned them into U+FFFD.
int is_unassigned(int c) {
    return !(xmlUCSIsCatL(c) || xmlUCSIsCatM(c) || xmlUCSIsCatN(c) || xmlUCSIsCatP(c) || xmlUCSIsCatZ(c) ||
             xmlUCSIsCatS(c) || xmlUCSIsCatCc(c) || xmlUCSIsCatCf(c) || xmlUCSIsCatCo(c));
}

using Predicate = int (*)(int);

// Looked up by exact, case-sensitive name in Parser::property(): one letter takes the whole
// category, two letters a part of it.
constexpr std::pair<std::string_view, Predicate> kCategories[] = {
    {"L", xmlUCSIsCatL},   {"Lu", xmlUCSIsCatLu}, {"Ll", xmlUCSIsCatLl}, {"Lt", xmlUCSIsCatLt},
    {"Lm", xmlUCSIsCatLm}, {"Lo", xmlUCSIsCatLo}, {"M", xmlUCSIsCatM},   {"Mn", xmlUCSIsCatMn},
    {"Mc", xmlUCSIsCatMc}, {"Me", xmlUCSIsCatMe}, {"N", xmlUCSIsCatN},   {"Nd", xmlUCSIsCatNd},
    {"Nl", xmlUCSIsCatNl}, {"No", xmlUCSIsCatNo}, {"P", xmlUCSIsCatP},   {"Pc", xmlUCSIsCatPc},
    {"Pd", xmlUCSIsCatPd}, {"Ps", xmlUCSIsCatPs}, {"Pe", xmlUCSIsCatPe}, {"Pi", xmlUCSIsCatPi},
    {"Pf", xmlUCSIsCatPf}, {"Po", xmlUCSIsCatPo}, {"Z", xmlUCSIsCatZ},   {"Zs", xmlUCSIsCatZs},
    {"Zl", xmlUCSIsCatZl}, {"Zp", xmlUCSIsCatZp}, {"S", xmlUCSIsCatS},   {"Sm", xmlUCSIsCatSm},
    {"Sc", xmlUCSIsCatSc}, {"Sk", xmlUCSIsCatSk}, {"So", xmlUCSIsCatSo}, {"C", xmlUCSIsCatC},
    {"Cc", xmlUCSIsCatCc}, {"Cf", xmlUCSIsCatCf}, {"Co", xmlUCSIsCatCo}, {"Cn", is_unassigned},
};

// One class escape such as \d or \p{IsBasicLatin}. The predicate decides when there is one,
// otherwise the block name does; negated then flips the answer for \D and \P.
struct Test {
    Predicate predicate = nullptr;  // else a Unicode block by name
    std::string block;
    bool negated = false;

    bool holds(std::uint32_t c) const {
        int code = static_cast<int>(c);
        bool in = predicate ? predicate(code) != 0 : xmlUCSIsBlock(code, block.c_str()) == 1;
        return in != negated;
    }
};

}  // namespace

// A character class: ranges and tests, possibly negated, less another class.
class CharSet {
public:
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    std::vector<Test> tests;
    bool negated = false;
    std::shared_ptr<const CharSet> minus;

    // Negation covers the ranges and tests of this set but not the subtraction, which comes last.
    // In [^a-z-[0-9]] the digit 5 passes the negated a-z and is then taken out by minus; in
    // [a-z-[aeiou]] 'b' stays and 'e' goes.
    bool contains(std::uint32_t c) const {
        bool in = std::any_of(ranges.begin(), ranges.end(),
                              [c](const auto& r) { return c >= r.first && c <= r.second; }) ||
                  std::any_of(tests.begin(), tests.end(), [c](const Test& t) { return t.holds(c); });
        if (in == negated) return false;
        return !(minus && minus->contains(c));
    }
};

namespace {

// Thrown from any depth of the parser or compiler and caught in compile(), so it does not reach
// callers.
struct Failure {
    Error error;
    std::size_t position;
};

// Which fields count depends on kind: Char uses code_point, Set uses set, Concat and Alternation
// use children in order, and Repeat has exactly one child with min and max.
struct Node {
    enum class Kind { Empty, Char, Set, Concat, Alternation, Repeat } kind = Kind::Empty;
    std::uint32_t code_point = 0;
    std::shared_ptr<const CharSet> set;
    std::vector<std::unique_ptr<Node>> children;
    std::uint32_t min = 0, max = 0;  // Repeat; max kUnbounded for no upper bound
};

// Cannot be mistaken for a written count, since count() stops at kLargestCount.
constexpr std::uint32_t kUnbounded = UINT32_MAX;
// A count above this can only exceed the state bound; reading it no further keeps the number small.
constexpr std::uint32_t kLargestCount = 1'000'000;

// One method per grammar level: regexp() splits at '|', branch() strings pieces together, piece()
// reads an atom and its quantifier, and atom() goes back to regexp() for a group. Each method
// leaves pos_ just after what it read, and fail() reports pos_ as it stands, so some methods step
// back first to point at the culprit.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::unique_ptr<Node> parse() {
        auto root = regexp(0);
        if (!at_end()) fail();  // a ')' with no '('
        return root;
    }

private:
    [[noreturn]] void fail(Error error = Error::Syntax) const { throw Failure{error, pos_}; }
    bool at_end() const { return pos_ >= text_.size(); }
    // Past the end this gives '\0', which is no syntax character, so the tests for '|', '{' and
    // the like need no bounds check of their own.
    char peek(std::size_t ahead = 0) const {
        return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
    }

    std::uint32_t take_code_point() {
        if (at_end()) fail();
        bool valid = true;
        std::uint32_t cp = next_code_point(text_, pos_, &valid);
        if (!valid) {
            // The decoder has already moved one byte past the bad one; stepping back makes the
            // reported position point at it.
            --pos_;
            fail();
        }
        return cp;
    }

    // Groups and nested class subtractions each add one level. The limit bounds the recursion here
    // and, since Compiler::node() walks the same tree, the recursion there as well.
    void nest(int depth) const {
        if (depth > kMaxNesting) fail(Error::TooComplex);
    }

    std::unique_ptr<Node> regexp(int depth) {
        nest(depth);
        auto first = branch(depth);
        // A lone branch is handed up as it is, so an Alternation always has at least two children.
        if (peek() != '|') return first;
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Alternation;
        node->children.push_back(std::move(first));
        while (peek() == '|') {
            ++pos_;
            node->children.push_back(branch(depth));
        }
        return node;
    }

    // May read nothing: the branch is then a Concat without children, which matches the empty
    // text, so "a|" accepts both "a" and "".
    std::unique_ptr<Node> branch(int depth) {
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Concat;
        while (!at_end() && peek() != '|' && peek() != ')') node->children.push_back(piece(depth));
        return node;
    }

    // Takes one quantifier at most. In "a**" the second '*' is left for the next atom(), which
    // refuses it.
    std::unique_ptr<Node> piece(int depth) {
        auto item = atom(depth);
        std::uint32_t min = 1, max = 1;
        switch (peek()) {
            case '?':
                min = 0;
                ++pos_;
                break;
            case '*':
                min = 0, max = kUnbounded;
                ++pos_;
                break;
            case '+':
                max = kUnbounded;
                ++pos_;
                break;
            case '{':
                ++pos_;
                // {3} gives 3 and 3, {2,} gives 2 and unbounded, {2,4} gives 2 and 4. {,4} is an
                // error, because count() wants a digit first.
                min = max = count();
                if (peek() == ',') {
                    ++pos_;
                    max = peek() == '}' ? kUnbounded : count();
                    if (max < min) fail();
                }
                if (peek() != '}') fail();
                ++pos_;
                break;
            default:
                return item;
        }
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Repeat;
        node->min = min;
        node->max = max;
        node->children.push_back(std::move(item));
        return node;
    }

    std::uint32_t count() {
        if (!(peek() >= '0' && peek() <= '9')) fail();
        std::uint32_t value = 0;
        while (peek() >= '0' && peek() <= '9') {
            // Clamping at each digit also prevents overflow: the largest intermediate value is
            // 10,000,009, well within 32 bits.
            value = std::min(kLargestCount, value * 10 + static_cast<std::uint32_t>(peek() - '0'));
            ++pos_;
        }
        return value;
    }

    std::unique_ptr<Node> atom(int depth) {
        auto node = std::make_unique<Node>();
        char c = peek();
        if (c == '(') {
            ++pos_;
            // The group's tree takes the place of the node made above; the parentheses leave no
            // trace, as nothing is captured.
            node = regexp(depth + 1);
            if (peek() != ')') fail();
            ++pos_;
            return node;
        }
        if (c == '[') {
            node->kind = Node::Kind::Set;
            node->set = class_expression(depth + 1);
            return node;
        }
        if (c == '.') {
            ++pos_;
            // The dot is every character except line feed and carriage return, written as a
            // negated set.
            auto set = std::make_shared<CharSet>();
            set->ranges = {{'\n', '\n'}, {'\r', '\r'}};
            set->negated = true;
            node->kind = Node::Kind::Set;
            node->set = std::move(set);
            return node;
        }
        if (c == '\\') {
            auto escape = this->escape();
            if (escape.code_point) {
                node->kind = Node::Kind::Char;
                node->code_point = *escape.code_point;
            } else {
                auto set = std::make_shared<CharSet>();
                set->tests.push_back(std::move(escape.test));
                node->kind = Node::Kind::Set;
                node->set = std::move(set);
            }
            return node;
        }
        // A brace where no repeat can be is taken as itself, as documents written for the
        // previous matcher expect; after an atom it must open a count.
        if (c == '?' || c == '*' || c == '+' || c == ')' || c == ']' || c == '|') fail();
        node->kind = Node::Kind::Char;
        // Takes the whole code point, not a byte, so that in "é*" the star repeats the character
        // and not its last byte.
        node->code_point = take_code_point();
        return node;
    }

    // Exactly one half is meaningful: callers look at code_point first and use test when it is
    // empty.
    struct Escape {
        std::optional<std::uint32_t> code_point;  // a single character
        Test test;                                // else a class
    };

    Escape escape() {
        ++pos_;  // the backslash
        if (at_end()) fail();
        char c = text_[pos_++];
        Escape out;
        switch (c) {
            case 'n':
                out.code_point = '\n';
                return out;
            case 'r':
                out.code_point = '\r';
                return out;
            case 't':
                out.code_point = '\t';
                return out;
            case '\\':
            case '|':
            case '.':
            case '?':
            case '*':
            case '+':
            case '(':
            case ')':
            case '{':
            case '}':
            case '-':
            case '[':
            case ']':
            case '^':
            // No escape of XML Schema, but authors write it out of habit from other dialects and
            // other checkers read it as '/'.
            case '/':
                out.code_point = static_cast<unsigned char>(c);
                return out;
            case 's':
            case 'S':
                out.test.predicate = is_space;
                break;
            case 'i':
            case 'I':
                out.test.predicate = is_name_start;
                break;
            case 'c':
            case 'C':
                out.test.predicate = is_name_char;
                break;
            case 'd':
            case 'D':
                out.test.predicate = xmlUCSIsCatNd;
                break;
            case 'w':
            case 'W':
                out.test.predicate = is_word;
                break;
            case 'p':
            case 'P':
                out.test = property();
                break;
            default:
                // Back onto the unknown letter, so that the error position names it and not what
                // follows.
                --pos_;
                fail();
        }
        // Only the class escapes get this far, the single characters having returned above, so an
        // upper-case letter here always means the complement.
        if (c >= 'A' && c <= 'Z') out.test.negated = !out.test.negated;
        return out;
    }

    // pos_ stays on the '{' until the name is known to be good, so an unknown name is reported
    // where its braces open.
    Test property() {
        if (peek() != '{') fail();
        auto close = text_.find('}', pos_);
        if (close == std::string_view::npos) fail();
        std::string_view name = text_.substr(pos_ + 1, close - pos_ - 1);
        Test test;
        if (name.starts_with("Is") && name.size() > 2) {
            test.block = std::string(name.substr(2));
            // The library answers -1 for a block it does not know.
            if (xmlUCSIsBlock('A', test.block.c_str()) < 0) fail();
        } else {
            auto it = std::find_if(std::begin(kCategories), std::end(kCategories),
                                   [&](const auto& entry) { return entry.first == name; });
            if (it == std::end(kCategories)) fail();
            test.predicate = it->second;
        }
        pos_ = close + 1;
        return test;
    }

    // One character of a class, or of a range's end: a literal or a single-character escape.
    std::optional<std::uint32_t> class_character(Escape* as_class) {
        // as_class is where a class escape such as \d may be put; the result is then empty. With a
        // null as_class, as for the end of a range, such an escape is a syntax error, so those
        // callers can dereference the result.
        char c = peek();
        if (c == '[' || c == ']') fail();
        if (c != '\\') return take_code_point();
        auto escape = this->escape();
        if (!escape.code_point) {
            if (!as_class) fail();
            *as_class = std::move(escape);
        }
        return escape.code_point;
    }

    // Reads from '[' through its matching ']'. A class must hold something: "[]" and "[^]" both
    // fail, because first is still true when the ']' comes.
    std::shared_ptr<const CharSet> class_expression(int depth) {
        nest(depth);
        ++pos_;  // '['
        auto set = std::make_shared<CharSet>();
        if (peek() == '^') {
            set->negated = true;
            ++pos_;
        }
        for (bool first = true;; first = false) {
            if (at_end()) fail();
            char c = peek();
            if (c == ']') {
                if (first) fail();
                ++pos_;
                break;
            }
            if (c == '-') {
                if (peek(1) == '[') {
                    // A subtraction needs something to subtract from, and it must be the last
                    // thing in the class, hence the ']' demanded right after the inner class.
                    if (first) fail();
                    ++pos_;
                    set->minus = class_expression(depth + 1);
                    if (peek() != ']') fail();
                    ++pos_;
                    break;
                }
                // A dash is itself only first or last in a group, or the start of a first range.
                if (!first && peek(1) != ']') fail();
                ++pos_;
                // A range that starts with a dash: "[--/]" covers '-', '.' and '/'. Without this
                // case the second dash would be refused as one in the middle of a group.
                if (first && peek() == '-' && peek(1) != ']' && peek(1) != '[') {
                    ++pos_;
                    auto high = class_character(nullptr);
                    if (*high < '-') fail();
                    set->ranges.emplace_back('-', *high);
                    continue;
                }
                set->ranges.emplace_back('-', '-');
                continue;
            }
            Escape escape;
            auto low = class_character(&escape);
            if (!low) {
                set->tests.push_back(std::move(escape.test));
                continue;
            }
            // A dash before ']' or '[' opens no range: it is left for the next turn of the loop,
            // which reads it as a literal in "[a-]" and as a subtraction in "[a-z-[aeiou]]".
            if (peek() == '-' && peek(1) != ']' && peek(1) != '[') {
                ++pos_;
                auto high = class_character(nullptr);
                if (*high < *low) fail();
                set->ranges.emplace_back(*low, *high);
            } else {
                set->ranges.emplace_back(*low, *low);
            }
        }
        return set;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

// Lays each node out as a run of consecutive states, entered at its first and left towards the
// index just past its last. Joining two pieces therefore takes only emitting one after the other,
// and here() is both the end of one and the start of the next.
struct Compiler {
    Program& program;

    // The check comes before the push, so the program never holds more than kMaxStates, the final
    // Match included. "(\d{100}){100}" makes 10,000 states and fits; one more {100} around it does
    // not.
    std::uint32_t emit(State state) {
        if (program.states_.size() >= kMaxStates) throw Failure{Error::TooComplex, 0};
        program.states_.push_back(state);
        return static_cast<std::uint32_t>(program.states_.size() - 1);
    }
    std::uint32_t here() const { return static_cast<std::uint32_t>(program.states_.size()); }
    // The reference lasts only until the next emit(), which may move the vector; that is why
    // indices, not references, are kept for patching.
    State& at(std::uint32_t index) { return program.states_[index]; }

    // Every call emits at least one state, so that the work of copying counted repeats is bounded
    // by the states they make, even for copies of nothing.
    void node(const Node& n) {
        using Kind = Node::Kind;
        switch (n.kind) {
            case Kind::Empty:
                // here() is evaluated before the push and is the index of the new state itself, so
                // here() + 1 is whatever is emitted next.
                emit({State::Op::Jump, here() + 1});
                return;
            case Kind::Char:
                emit({State::Op::Char, here() + 1, 0, n.code_point});
                return;
            case Kind::Set: {
                // Copies of a repeated set each add an entry here, but all of them share the one
                // CharSet.
                auto index = static_cast<std::uint32_t>(program.sets_.size());
                emit({State::Op::Set, here() + 1, 0, index});
                program.sets_.push_back(n.set);
                return;
            }
            case Kind::Concat:
                if (n.children.empty()) emit({State::Op::Jump, here() + 1});
                for (const auto& child : n.children) node(*child);
                return;
            case Kind::Alternation: {
                // split L1, next; L1: a; jump end; next: split L2, ... ; the last: c
                std::vector<std::uint32_t> jumps;
                // For a|b: 0 splits to 1 and 3, 1 reads a, 2 jumps to 4, 3 reads b, and 4 is the
                // end. The jumps wait in a list because the end is unknown until the last branch
                // is out.
                for (std::size_t i = 0; i + 1 < n.children.size(); ++i) {
                    auto split = emit({State::Op::Split, here() + 1});
                    node(*n.children[i]);
                    jumps.push_back(emit({State::Op::Jump}));
                    at(split).other = here();
                }
                node(*n.children.back());
                for (auto jump : jumps) at(jump).next = here();
                return;
            }
            case Kind::Repeat:
                repeat(*n.children.front(), n.min, n.max);
                return;
        }
    }

    // The automaton has no counters, so a count is spelled out as copies: the required ones first,
    // then a loop or a row of optional ones.
    void repeat(const Node& item, std::uint32_t min, std::uint32_t max) {
        if (max == 0) {
            emit({State::Op::Jump, here() + 1});
            return;
        }
        for (std::uint32_t i = 0; i < min; ++i) node(item);
        if (max == kUnbounded) {
            // loop: split body, end; body; jump loop
            auto loop = emit({State::Op::Split, here() + 1});
            node(item);
            emit({State::Op::Jump, loop});
            at(loop).other = here();
            return;
        }
        // Each optional copy: split body, end-of-all; the ends are patched once known.
        std::vector<std::uint32_t> splits;
        // a{2,4} becomes a, a, split(3, 6), a, split(5, 6), a at indices 0 to 5. Each split skips
        // all the remaining copies at once, not just its own.
        for (std::uint32_t i = min; i < max; ++i) {
            splits.push_back(emit({State::Op::Split, here() + 1}));
            node(item);
        }
        if (splits.empty()) return;
        for (auto split : splits) at(split).other = here();
    }
};

// The program is put in the result only once it is complete, so after a Failure it is still null.
// Other exceptions, such as running out of memory, pass through.
CompileResult compile(std::string_view expression) {
    CompileResult result;
    if (expression.size() > kMaxExpressionBytes) {
        result.error = Error::TooLong;
        return result;
    }
    try {
        auto root = Parser(expression).parse();
        auto program = std::make_shared<Program>();
        Compiler compiler{*program};
        compiler.node(*root);
        // Must come last: the tree's exits point just past its last state, which is this one. The
        // entry is state 0, where start_ already stands.
        compiler.emit({State::Op::Match});
        result.program = std::move(program);
    } catch (const Failure& failure) {
        result.error = failure.error;
        result.position = failure.position;
    }
    return result;
}

bool Program::matches(std::string_view text) const {
    // The states reached after each character; a mark per state keeps each once per step.
    std::vector<std::uint32_t> current, next, pending;
    // Zeroes and a step starting at 1 mean that no state counts as visited yet.
    std::vector<std::uint32_t> mark(states_.size(), 0);
    std::uint32_t step = 1;
    // Follows Jump and Split from a state until it meets states that read a character or accept,
    // and puts only those in the list. The explicit stack spares recursion over long chains of
    // jumps.
    auto add = [&](std::vector<std::uint32_t>& list, std::uint32_t from) {
        pending.push_back(from);
        while (!pending.empty()) {
            std::uint32_t s = pending.back();
            pending.pop_back();
            // Also what ends the cycles of reads-nothing loops, as in (a*)*, where jumps and
            // splits lead back to themselves.
            if (mark[s] == step) continue;
            mark[s] = step;
            const State& state = states_[s];
            if (state.op == State::Op::Jump) {
                pending.push_back(state.next);
            } else if (state.op == State::Op::Split) {
                pending.push_back(state.other);
                pending.push_back(state.next);
            } else {
                list.push_back(s);
            }
        }
    };
    add(current, start_);
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t c = next_code_point(text, i);
        // A new step number makes all the old marks stale without clearing the array.
        ++step;
        next.clear();
        for (std::uint32_t s : current) {
            const State& state = states_[s];
            if ((state.op == State::Op::Char && state.value == c) ||
                (state.op == State::Op::Set && sets_[state.value]->contains(c)))
                add(next, state.next);
        }
        std::swap(current, next);
        // With no state left nothing later can match, so the rest of the text goes unread.
        if (current.empty()) return false;
    }
    // Match reads no character, so reaching it early does not help: for the expression "a" and the
    // text "ab", the 'b' leaves no state. For an empty text this looks at what the start reaches
    // by itself.
    return std::any_of(current.begin(), current.end(),
                       [&](std::uint32_t s) { return states_[s].op == State::Op::Match; });
}

}  // namespace ifc_sidecar::ids::xsd_regex
