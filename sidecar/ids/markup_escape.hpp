#pragma once

#include <string>
#include <string_view>

#include "shell/utf8.hpp"

namespace ifc_sidecar::ids {

// Text for element content and quoted attributes of both the HTML report and the BCF archive's
// XML: the numeric apostrophe reference reads the same in both. Model strings need not be UTF-8
// nor free of control characters, and XML allows neither: what is no UTF-8 becomes U+FFFD, and
// control characters other than tab and line breaks (C0, DEL, C1) are dropped, as are the
// non-characters U+FFFE and U+FFFF; XML can carry none of them in any form.
inline std::string escape_markup(std::string_view raw) {
    const std::string text = shell::utf8_lossy(raw);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto next = [&](std::size_t k) {
            return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u;
        };
        switch (c) {
            case '&':
                out += "&amp;";
                continue;
            case '<':
                out += "&lt;";
                continue;
            case '>':
                out += "&gt;";
                continue;
            case '"':
                out += "&quot;";
                continue;
            case '\'':
                out += "&#39;";
                continue;
            case '\t':
            case '\n':
            case '\r':
                out += static_cast<char>(c);
                continue;
            default:
                break;
        }
        if (c < 0x20 || c == 0x7F) continue;
        if (c == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F) {  // U+0080..U+009F
            ++i;
            continue;
        }
        if (c == 0xEF && next(1) == 0xBF && (next(2) == 0xBE || next(2) == 0xBF)) {  // U+FFFE, U+FFFF
            i += 2;
            continue;
        }
        out += static_cast<char>(c);
    }
    return out;
}

}  // namespace ifc_sidecar::ids
