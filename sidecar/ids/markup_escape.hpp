#pragma once

#include <string>
#include <string_view>

namespace ifc_sidecar::ids {

// Text for element content and quoted attributes of both the HTML report and the BCF archive's
// XML: the numeric apostrophe reference reads the same in both.
inline std::string escape_markup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace ifc_sidecar::ids
