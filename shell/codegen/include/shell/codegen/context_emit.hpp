#pragma once
// Renders a context model as C++: a header declaring `<ns>::make_context()` and a source
// defining it, with the asset streams embedded by the GNU assembler.
#include <string>
#include <string_view>

#include "shell/codegen/context_model.hpp"

namespace shell::codegen {

struct GeneratedSources {
    std::string header_name;  // "<stem>_context.hpp"
    std::string header;
    std::string source_name;  // "<stem>_context.cpp"
    std::string source;
};

// `ns` must satisfy valid_namespace().
GeneratedSources emit_context(const ContextModel& model, std::string_view ns);

}  // namespace shell::codegen
