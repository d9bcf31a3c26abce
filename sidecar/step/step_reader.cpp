/*
 * Parses ISO 10303-21 text by recursive descent over one cursor, with a line count beside it for
 * error messages. Control runs from the header to the DATA sections, then to each instance, its
 * records and their parameters, where lists and typed values recurse. The same grammar code serves
 * three uses: reading builds values, scanning passes null outputs down and reports offsets, and
 * parsing arguments later builds the values of one reported slice. A change to the grammar
 * therefore reaches all three. A Reader is good for one pass, since nothing resets its cursor or
 * header.
 */
#include "step/step_reader.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <unordered_set>

namespace ifc_sidecar::step {

namespace {

// Nesting deeper than this is no model any exporter writes; refusing it keeps a hostile file
// from exhausting the stack.
constexpr int kMaxDepth = 64;

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
// Lower case letters pass too: append_keyword turns them to upper case, so ifcwall and IFCWALL
// give the same name.
bool is_upper_start(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
// The hyphen belongs to a word so that ISO-10303-21 and END-ISO-10303-21 are each read as one
// keyword.
bool is_word(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Surrogates and values above 0x10FFFF have no valid UTF-8 form and become U+FFFD. Otherwise the
// lead byte holds the top bits and each following byte six more: 0xE9 gives 0xC0 | 3 and 0x80 |
// 0x29, the bytes C3 A9.
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Reads `digits` hex digits at raw[i]; -1 when they are not all hex.
long hex_run(std::string_view raw, std::size_t i, std::size_t digits) {
    if (i + digits > raw.size()) return -1;
    long value = 0;
    for (std::size_t k = 0; k < digits; ++k) {
        int h = hex_value(raw[i + k]);
        if (h < 0) return -1;
        value = value * 16 + h;
    }
    return value;
}

// Reads the whole file into values for `read`, or, for `scan`, checks it just as strictly while
// building nothing: that pass allocates nothing per instance, which is what lets a large model be
// indexed in a fraction of the time and memory.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    Header read(const EntityVisitor& visit, const HeaderVisitor& on_header) {
        visit_ = &visit;
        on_header_ = &on_header;
        return run();
    }

    Header scan(const SpanVisitor& visit, const HeaderVisitor& on_header) {
        span_visit_ = &visit;
        on_header_ = &on_header;
        return run();
    }

    // The text is one instance's records, as `scan` reported them.
    std::vector<Value> record_arguments() {
        std::vector<Value> args;
        std::string type;
        read_records(type, &args);
        skip();
        if (!at_end()) fail("texto sobrante tras la entidad");
        return args;
    }

    // Needs on_header_ and one of the two visitors set, which read and scan do first. Parsing
    // stops at the closing keyword and its ';', so what follows them is not looked at.
    Header run() {
        skip();
        if (!take_keyword("ISO-10303-21") || !take(';'))
            fail("no es un archivo IFC: falta la cabecera ISO-10303-21");
        skip();
        if (!take_keyword("HEADER") || !take(';')) fail("falta la sección HEADER");
        read_header();
        // The callback defaults to an empty std::function, and calling one of those throws, hence
        // the test. An exception from the callback ends the pass before any instance is read.
        if (*on_header_) (*on_header_)(header_);
        bool saw_data = false;
        while (auto next =
                   keyword_before("END-ISO-10303-21", "el archivo está incompleto: falta END-ISO-10303-21")) {
            const std::string& word = *next;
            if (word != "DATA") fail("se esperaba la sección DATA y se encontró «" + word + "»");
            skip();
            if (peek() == '(') skip_parenthesised();  // the parameters of a named data section
            expect(';');
            read_data();
            saw_data = true;
        }
        if (!saw_data) fail("falta la sección DATA");
        // header_ is a member, so without std::move the return would copy it.
        return std::move(header_);
    }

private:
    [[noreturn]] void fail(const std::string& message) const { throw ParseError(line_, message); }

    bool at_end() const { return pos_ >= text_.size(); }
    // The '\0' at the end matches no token, so callers can compare without a bounds check. A NUL
    // byte in the text looks the same, which is why loops and error messages ask at_end().
    char peek() const { return at_end() ? '\0' : text_[pos_]; }

    // Must not be called at the end of the text, since text_[pos_] is read unchecked. Newlines are
    // counted here, so whatever may pass one has to go through this method.
    void advance() {
        if (text_[pos_] == '\n') ++line_;
        ++pos_;
    }

    // Skips blanks and comments.
    void skip() {
        while (!at_end()) {
            if (is_space(peek())) {
                advance();
            } else if (peek() == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
                // An unclosed comment runs to the end of the text; the error names the line where
                // it opened, which is the one to mend.
                std::size_t start_line = line_;
                pos_ += 2;
                for (;;) {
                    if (at_end()) throw ParseError(start_line, "comentario sin cerrar");
                    if (peek() == '*' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
                        pos_ += 2;
                        break;
                    }
                    advance();
                }
            } else {
                break;
            }
        }
    }

    // Leading blanks and comments are consumed even when the answer is false, so the cursor may
    // have moved. It then stands on the next token or at the end, which expect relies on to word
    // its message.
    bool take(char c) {
        skip();
        if (peek() != c) return false;
        advance();
        return true;
    }

    void expect(char c) {
        if (take(c)) return;
        if (at_end()) fail(std::string("el archivo termina donde se esperaba «") + c + "»");
        fail(std::string("se esperaba «") + c + "» y se encontró «" + peek() + "»");
    }

    std::string keyword() {
        std::string word;
        append_keyword(word);
        return word;
    }

    // Appends the next keyword in upper case to `word`; false when there is none.
    bool append_keyword(std::string& word) {
        skip();
        // `word` may already hold earlier records, such as "A+", so success is judged by growth
        // and not by the word being non-empty.
        std::size_t before = word.size();
        if (peek() == '!') {
            word += '!';
            advance();
        }
        if (!is_upper_start(peek())) return word.size() != before;
        while (!at_end() && is_word(peek())) {
            word += static_cast<char>(std::toupper(static_cast<unsigned char>(peek())));
            advance();
        }
        return true;
    }

    // Compares the whole word, so a longer keyword with the same start does not match. `expected`
    // must be in upper case, as keyword() yields. On a mismatch the line goes back together with
    // the position, because skipping blanks may have passed newlines.
    bool take_keyword(std::string_view expected) {
        std::size_t save_pos = pos_, save_line = line_;
        if (keyword() == expected) return true;
        pos_ = save_pos;
        line_ = save_line;
        return false;
    }

    void skip_parenthesised() {
        expect('(');
        read_params(nullptr, 1);
    }

    // The next keyword of a section, or nothing at the keyword that ends it (with its ';'); the
    // text must not end before that.
    std::optional<std::string> keyword_before(std::string_view end, const char* unterminated) {
        skip();
        if (at_end()) fail(unterminated);
        std::string word = keyword();
        if (word == end) {
            expect(';');
            return std::nullopt;
        }
        return word;
    }

    void read_header() {
        while (auto next = keyword_before("ENDSEC", "el archivo termina dentro de la cabecera")) {
            const std::string& name = *next;
            if (name.empty()) fail("registro de cabecera no válido");
            expect('(');
            std::vector<Value> args;
            read_params(&args, 1);
            expect(';');
            // Other header records are checked and dropped. For FILE_SCHEMA(('IFC4')) args[0] is a
            // list with one string, so the schemas gain "IFC4".
            if (name == "FILE_SCHEMA" && !args.empty()) collect_strings(args[0], header_.schemas);
        }
    }

    static void collect_strings(const Value& value, std::vector<std::string>& out) {
        if (value.kind == Value::Kind::String) out.push_back(value.text);
        for (const auto& item : value.items) collect_strings(item, out);
    }

    // Loops until ENDSEC and its ';'. Anything else that does not start with '#' is a fault, shown
    // as a keyword when one can be read and as a single character otherwise.
    void read_data() {
        for (;;) {
            skip();
            if (at_end()) fail("el archivo termina dentro de la sección DATA (falta ENDSEC)");
            if (peek() != '#') {
                std::string word = keyword();
                if (word == "ENDSEC") {
                    expect(';');
                    return;
                }
                fail("se esperaba una entidad «#n=...» y se encontró «" +
                     (word.empty() ? std::string(1, peek()) : word) + "»");
            }
            read_entity();
        }
    }

    // Serves both the number an instance defines and a reference to one. The number must follow
    // '#' directly, and from_chars reports a value beyond 64 bits as an error, so it fails instead
    // of wrapping.
    std::uint64_t instance_number() {
        // at '#'
        advance();
        std::uint64_t number = 0;
        std::size_t start = pos_;
        while (!at_end() && is_digit(peek())) ++pos_;
        auto [end, ec] = std::from_chars(text_.data() + start, text_.data() + pos_, number);
        if (start == pos_ || ec != std::errc() || end != text_.data() + pos_)
            fail("número de instancia no válido");
        return number;
    }

    void read_entity() {
        std::size_t line = line_;
        std::uint64_t id = instance_number();
        expect('=');
        skip();
        // The span starts at the first character of the records and ends just after their last
        // parenthesis, as read_records stops there. In "#1=A();" it is 3 to 6, the slice "A()".
        std::size_t begin = pos_;
        if (span_visit_) {
            // One string is reused for each instance: clear() empties it while keeping its
            // storage, and the span's type is a view into it, hence valid only until the next
            // instance.
            type_.clear();
            read_records(type_, nullptr, id);
            std::size_t end = pos_;
            expect(';');
            (*span_visit_)(InstanceSpan{id, type_, begin, end, line});
            return;
        }
        Entity entity;
        entity.line = line;
        entity.id = id;
        read_records(entity.type, &entity.args, id);
        expect(';');
        // Checked after the instance is parsed and before it is visited, so the visitor never gets
        // the same number twice. The error names the line of the repetition.
        if (!seen_.insert(entity.id).second)
            throw ParseError(entity.line, "la instancia #" + std::to_string(entity.id) + " está repetida");
        (*visit_)(entity);
    }

    // The entity name and its arguments, or the partial records of a complex instance.
    void read_records(std::string& type, std::vector<Value>* args, std::uint64_t id = 0) {
        skip();
        if (peek() == '(') {
            advance();
            for (;;) {
                skip();
                if (take(')')) break;
                // `type` must arrive empty, or the first record would be joined to old text.
                // (A(1)B(2)) gives the type "A+B" and, as the records share `args`, the arguments
                // 1 and 2 in one list.
                if (!type.empty()) type += '+';
                if (!append_keyword(type) || type.back() == '+')
                    fail("registro parcial no válido en una entidad compleja");
                expect('(');
                read_params(args, 1);
            }
            if (type.empty()) fail("entidad compleja vacía");
        } else {
            if (!append_keyword(type)) fail("falta el nombre de la entidad #" + std::to_string(id));
            expect('(');
            read_params(args, 1);
        }
    }

    // Reads values up to and including the closing parenthesis (the opening one is consumed).
    // With no `out` the values are checked and dropped.
    void read_params(std::vector<Value>* out, int depth) {
        // An instance's argument list is depth 1 and each list or typed value inside adds one, so
        // depth 64 is read and 65 is refused. The test comes before any further recursion.
        if (depth > kMaxDepth) fail("anidamiento demasiado profundo");
        skip();
        // Only an empty list may close here. After a comma a value must follow, so "(1,)" fails in
        // read_value.
        if (take(')')) return;
        for (;;) {
            if (out)
                out->push_back(read_value(depth, true));
            else
                read_value(depth, false);
            skip();
            if (take(')')) return;
            if (at_end()) fail("el archivo termina dentro de una lista de parámetros");
            if (!take(',')) fail(std::string("se esperaba «,» o «)» y se encontró «") + peek() + "»");
        }
    }

    // The first character decides the kind; '$' keeps the default, Null. Without `build` the same
    // syntax is checked, but text and items stay empty, and the null output passed down keeps
    // nested values from being stored as well.
    Value read_value(int depth, bool build) {
        skip();
        Value value;
        char c = peek();
        if (c == '$') {
            advance();
        } else if (c == '*') {
            advance();
            value.kind = Value::Kind::Derived;
        } else if (c == '#') {
            value.kind = Value::Kind::Ref;
            value.ref = instance_number();
        } else if (c == '\'') {
            value.kind = Value::Kind::String;
            read_string(build ? &value.text : nullptr);
        } else if (c == '"') {
            value.kind = Value::Kind::Binary;
            advance();
            std::size_t start = pos_;
            while (!at_end() && peek() != '"') ++pos_;
            if (at_end()) fail("valor binario sin cerrar");
            if (build) value.text.assign(text_.substr(start, pos_ - start));
            advance();
        } else if (c == '.') {
            value.kind = Value::Kind::Enum;
            advance();
            std::size_t start = pos_;
            while (!at_end() && is_word(peek())) ++pos_;
            // Both dots are required: ".T." gives the text "T", while ".." and ".T" are refused.
            if (pos_ == start || peek() != '.') fail("enumeración no válida");
            if (build) value.text.assign(text_.substr(start, pos_ - start));
            advance();
        } else if (c == '(') {
            advance();
            value.kind = Value::Kind::List;
            read_params(build ? &value.items : nullptr, depth + 1);
        } else if (c == '+' || c == '-' || is_digit(c)) {
            read_number(value, build);
        } else if (is_upper_start(c) || c == '!') {
            value.kind = Value::Kind::Typed;
            scratch_.clear();
            // append_keyword adds to its target, so scratch_ is cleared first. When nothing is
            // built the name goes there, sparing a string per typed value.
            append_keyword(build ? value.text : scratch_);
            expect('(');
            read_params(build ? &value.items : nullptr, depth + 1);
        } else if (at_end()) {
            fail("el archivo termina dentro de una entidad");
        } else {
            fail(std::string("carácter inesperado «") + c + "»");
        }
        return value;
    }

    // The literal is kept as written, so no precision is lost here. A '.' turns Integer into Real,
    // and digits after it are optional: "1." is a Real. An exponent is looked for only after the
    // '.', so "1E5" stops at the E and the parameter list then refuses it.
    void read_number(Value& value, bool build) {
        std::size_t start = pos_;
        if (peek() == '+' || peek() == '-') ++pos_;
        std::size_t digits = pos_;
        while (!at_end() && is_digit(peek())) ++pos_;
        if (pos_ == digits) fail("número no válido");
        value.kind = Value::Kind::Integer;
        if (peek() == '.') {
            value.kind = Value::Kind::Real;
            ++pos_;
            while (!at_end() && is_digit(peek())) ++pos_;
            if (peek() == 'E' || peek() == 'e') {
                ++pos_;
                if (peek() == '+' || peek() == '-') ++pos_;
                std::size_t exp = pos_;
                while (!at_end() && is_digit(peek())) ++pos_;
                if (pos_ == exp) fail("exponente no válido");
            }
        }
        if (build) value.text.assign(text_.substr(start, pos_ - start));
    }

    // Decodes the literal into `out`; with no `out` it is only checked.
    void read_string(std::string* out) {
        std::size_t start_line = line_;
        advance();  // opening quote
        std::size_t start = pos_;
        for (;;) {
            if (at_end()) throw ParseError(start_line, "cadena de texto sin cerrar");
            if (peek() == '\'') {
                // A doubled quote is text, not the end of the literal. Both characters stay in the
                // slice, and decode_string folds them into one.
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
                    pos_ += 2;
                    continue;
                }
                break;
            }
            advance();
        }
        if (out) *out = decode_string(text_.substr(start, pos_ - start));
        advance();  // closing quote
    }

    std::string_view text_;
    const EntityVisitor* visit_ = nullptr;
    // Decides the path in read_entity: set, spans are reported; null, entities are built for
    // visit_.
    const SpanVisitor* span_visit_ = nullptr;
    const HeaderVisitor* on_header_ = nullptr;
    std::string type_;     // scan: the current instance's entity name
    std::string scratch_;  // scan: type names of typed values, read and dropped
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
    Header header_;
    // Shared by all DATA sections of the file, so a number repeated in a later section is caught
    // too. Filled only when entities are built.
    std::unordered_set<std::uint64_t> seen_;
};

}  // namespace

ParseError::ParseError(std::size_t line, const std::string& what)
    : std::runtime_error("línea " + std::to_string(line) + ": " + what), line_(line) {}

std::string decode_string(std::string_view raw) {
    std::string out;
    // Each directive takes more bytes than the UTF-8 it yields, so the result never outgrows raw
    // and this one reservation is enough.
    out.reserve(raw.size());
    std::size_t i = 0;
    while (i < raw.size()) {
        char c = raw[i];
        if (c == '\'' && i + 1 < raw.size() && raw[i + 1] == '\'') {
            out += '\'';
            i += 2;
            continue;
        }
        if (c == '\r' || c == '\n') {  // line breaks inside a literal are layout, not text
            ++i;
            continue;
        }
        if (c != '\\') {
            out += c;
            ++i;
            continue;
        }
        std::string_view rest = raw.substr(i);
        // Tested before the directives, so that an escaped backslash followed by X is not taken
        // for the start of one.
        if (rest.starts_with("\\\\")) {
            out += '\\';
            i += 2;
        } else if (rest.starts_with("\\X\\")) {
            long v = hex_run(raw, i + 3, 2);
            // Without two hex digits only the backslash is emitted and reading resumes right after
            // it, so "\X\ZZ" comes out as written.
            if (v < 0) {
                out += c;
                ++i;
                continue;
            }
            append_utf8(out, static_cast<std::uint32_t>(v));
            i += 5;
        } else if (rest.starts_with("\\X2\\") || rest.starts_with("\\X4\\")) {
            std::size_t width = rest[2] == '2' ? 4 : 8;
            std::size_t j = i + 4;
            std::uint32_t pending_high = 0;
            bool closed = false;
            while (j < raw.size()) {
                if (raw.substr(j).starts_with("\\X0\\")) {
                    j += 4;
                    closed = true;
                    break;
                }
                long unit = hex_run(raw, j, width);
                if (unit < 0) break;
                auto cp = static_cast<std::uint32_t>(unit);
                j += width;
                // A high surrogate is held back until the next unit shows whether it has a
                // partner. Zero can mean "none waiting" because a held unit is at least 0xD800.
                if (width == 4 && cp >= 0xD800 && cp <= 0xDBFF) {
                    if (pending_high) append_utf8(out, 0xFFFD);
                    pending_high = cp;
                    continue;
                }
                if (width == 4 && cp >= 0xDC00 && cp <= 0xDFFF && pending_high) {
                    // Each half gives ten bits: D83D and DE00 make 0x10000 + (0x3D << 10) + 0x200
                    // = 0x1F600.
                    cp = 0x10000 + ((pending_high - 0xD800) << 10) + (cp - 0xDC00);
                    pending_high = 0;
                } else if (pending_high) {
                    // The waiting half had no partner: it becomes U+FFFD, and the current unit is
                    // still written below. A low surrogate on its own is replaced inside
                    // append_utf8.
                    append_utf8(out, 0xFFFD);
                    pending_high = 0;
                }
                append_utf8(out, cp);
            }
            if (pending_high) append_utf8(out, 0xFFFD);
            if (!closed) append_utf8(out, 0xFFFD);  // a directive cut short: mark the loss
            // Resumes after the last unit that was read, so whatever broke the run is decoded as
            // ordinary text.
            i = j;
        } else if (rest.starts_with("\\S\\") && rest.size() >= 4) {
            // The character stands for the one 128 places higher: 'i' is 105, and 233 is é.
            append_utf8(out, static_cast<std::uint32_t>(static_cast<unsigned char>(rest[3])) + 128u);
            i += 4;
        } else if (rest.size() >= 4 && rest[1] == 'P' && rest[3] == '\\') {
            i += 4;  // code page switch: \S\ is read as Latin-1 regardless
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

Header read(std::string_view text, const EntityVisitor& visit, const HeaderVisitor& on_header) {
    // A UTF-8 byte order mark would otherwise be met where ISO-10303-21 is expected. Entities
    // carry no offsets, so nothing has to be shifted back, unlike in scan.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return Reader(text).read(visit, on_header);
}

Header scan(std::string_view text, const SpanVisitor& visit, const HeaderVisitor& on_header) {
    std::size_t bom = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    if (bom == 0) return Reader(text).scan(visit, on_header);
    // Offsets stay those of the text as given.
    SpanVisitor shifted = [&](const InstanceSpan& span) {
        visit(InstanceSpan{span.id, span.type, span.begin + bom, span.end + bom, span.line});
    };
    return Reader(text.substr(bom)).scan(shifted, on_header);
}

std::size_t instance_count_bound(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\'') {
            // A quote inside a string is written twice, which reads as a string ending and one
            // starting at once.
            auto close = text.find('\'', i + 1);
            if (close == std::string_view::npos) break;
            // The loop's own step then moves past the closing quote; after a comment, likewise
            // past its '/'.
            i = close;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            auto close = text.find("*/", i + 2);
            if (close == std::string_view::npos) break;
            i = close + 1;
        } else if (c == ';') {
            ++count;
        }
    }
    // The cap keeps a text made mostly of ';' from claiming a huge table: 700 of them count 700,
    // but 700 / 7 + 1 allows 101. For "#1=A();" the count, 1, is the smaller.
    return std::min(count, text.size() / 7 + 1);
}

// A fresh Reader counts lines from 1, so the line in a ParseError is relative to the slice and not
// to the file.
std::vector<Value> parse_arguments(std::string_view records) {
    return Reader(records).record_arguments();
}

}  // namespace ifc_sidecar::step
