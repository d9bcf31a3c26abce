#pragma once
// C++ source spellings of arbitrary byte strings, for generated code.
#include <string>
#include <string_view>

namespace shell::codegen {

// A narrow string literal holding exactly these bytes: printable ASCII, newlines and tabs stay
// readable, the rest is written as three-digit octal escapes (which cannot run into a following
// digit).
std::string cpp_string_literal(std::string_view bytes);

// `std::string_view{"...", N}`: keeps embedded NUL bytes.
std::string cpp_string_view(std::string_view bytes);

}  // namespace shell::codegen
