// The XML Schema pattern compiler and matcher on arbitrary bytes: the first line is the
// expression, the rest the text. Compiling refuses or succeeds within its bounds, and matching
// takes time in proportion to the text; a literal expression matches itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ids/xsd_regex.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto line_end = bytes.find('\n');
    const std::string_view expression = bytes.substr(0, line_end);
    const std::string_view text =
        line_end == std::string_view::npos ? std::string_view() : bytes.substr(line_end + 1);
    auto compiled = ifc_sidecar::ids::xsd_regex::compile(expression);
    if (!compiled.program) {
        if (compiled.error == ifc_sidecar::ids::xsd_regex::Error::None) __builtin_trap();
        return 0;
    }
    const bool once = compiled.program->matches(text);
    if (compiled.program->matches(text) != once) __builtin_trap();
    const bool literal =
        !expression.empty() && expression.find_first_of(".\\?*+{}()|[]") == std::string_view::npos;
    if (literal && !compiled.program->matches(expression)) __builtin_trap();
    return 0;
}
