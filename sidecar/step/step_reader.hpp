#pragma once
// A reader for ISO 10303-21 exchange files (the text form of IFC models). It walks the file once
// and hands each instance of the DATA section to a callback, so memory stays bounded by the
// largest single instance rather than by the model; or it only says where each instance is.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ifc_sidecar::step {

struct Value {
    enum class Kind { Null, Derived, Integer, Real, String, Enum, Ref, Binary, List, Typed };
    Kind kind = Kind::Null;
    // String: the decoded text in UTF-8; Enum: the name without dots; Typed: the type name;
    // Integer, Real, Binary: the literal as written.
    std::string text;
    std::uint64_t ref = 0;     // Ref: the instance number
    std::vector<Value> items;  // List: the members; Typed: the wrapped value
};

struct Entity {
    std::uint64_t id = 0;
    // Upper case. A complex instance (several partial records) is named by its records joined
    // with '+', in file order.
    std::string type;
    std::vector<Value> args;  // a complex instance keeps the arguments of its records in order
    std::size_t line = 0;
};

struct Header {
    std::vector<std::string> schemas;  // FILE_SCHEMA identifiers as written
};

// A damaged or foreign file. The message is Spanish, ready for the user, and names the line.
class ParseError : public std::runtime_error {
public:
    ParseError(std::size_t line, const std::string& what);
    std::size_t line() const noexcept { return line_; }

private:
    std::size_t line_;
};

// The instance is the reader's scratch copy: a visitor may move its arguments out.
using EntityVisitor = std::function<void(Entity&)>;
using HeaderVisitor = std::function<void(const Header&)>;

// Reads a whole exchange file: `on_header` once the header section is read (before any
// instance), then `visit` for each instance. Throws ParseError at the first fault; instances
// already visited stay visited.
Header read(std::string_view text, const EntityVisitor& visit, const HeaderVisitor& on_header = {});

// Where one instance of the DATA section sits in the text.
struct InstanceSpan {
    std::uint64_t id = 0;
    std::string_view type;  // upper case, as `Entity::type`; valid during the callback only
    // The instance's records: from its entity name (or the parenthesis that opens a complex
    // instance) to the end of its arguments, the ';' left out. Offsets into the text as given.
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t line = 0;
};
using SpanVisitor = std::function<void(const InstanceSpan&)>;

// Checks a whole exchange file as strictly as `read`, but builds no values: it reports where each
// instance is, so that a model can keep the file's bytes and parse an instance's arguments only
// when they are asked for. Unlike `read` it leaves repeated instance numbers to the caller, which
// indexes them anyway.
Header scan(std::string_view text, const SpanVisitor& visit, const HeaderVisitor& on_header = {});

// At least as many as the instances `scan` can report, for reserving their table up front: the
// ';' that close a statement, outside comments and strings, and never more than the file's size
// allows, since the shortest instance ("#1=A();") takes seven bytes.
std::size_t instance_count_bound(std::string_view text);

// The arguments of the records `scan` reported: text.substr(span.begin, span.end - span.begin).
std::vector<Value> parse_arguments(std::string_view records);

// Decodes the body of a string literal (without its quotes): '' and the \X\, \X2\, \X4\ and
// \S\ directives become UTF-8; \P?\ code page switches are dropped.
std::string decode_string(std::string_view raw);

}  // namespace ifc_sidecar::step
