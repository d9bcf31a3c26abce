/*
 * Writes arbitrary bytes as C++ source text that stays printable ASCII.
 */
#include "shell/codegen/cpp_literal.hpp"

namespace shell::codegen {

std::string cpp_string_literal(std::string_view bytes) {
    std::string out = "\"";
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c >= 0x20 && c < 0x7F) {
            out += ch;
        } else {
            // Three octal digits are written every time, since an octal escape ends after three
            // and cannot swallow a digit that follows. Byte 0xC3 becomes \303.
            out += '\\';
            out += static_cast<char>('0' + ((c >> 6) & 7));
            out += static_cast<char>('0' + ((c >> 3) & 7));
            out += static_cast<char>('0' + (c & 7));
        }
    }
    out += '"';
    return out;
}

// The explicit size keeps zero bytes inside the data from cutting the view short.
std::string cpp_string_view(std::string_view bytes) {
    return "std::string_view{" + cpp_string_literal(bytes) + ", " + std::to_string(bytes.size()) + "}";
}

}  // namespace shell::codegen
