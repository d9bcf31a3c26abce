/*
 * Checks that a namespace name is built from plain identifiers joined by "::", and flattens such a
 * name into one word.
 */
#include "shell/codegen/context_model.hpp"

#include <algorithm>

namespace shell::codegen {
namespace {

bool valid_identifier(std::string_view id) {
    const auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    const auto alnum = [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); };
    return !id.empty() && alpha(id.front()) && std::all_of(id.begin(), id.end(), alnum);
}

}  // namespace

// Checks one part per pass. Empty parts fail, so "", "::a" and "a::" are all rejected.
bool valid_namespace(std::string_view ns) {
    for (;;) {
        const auto sep = ns.find("::");
        if (!valid_identifier(ns.substr(0, sep))) return false;
        if (sep == std::string_view::npos) return true;
        ns.remove_prefix(sep + 2);
    }
}

// Each "::" becomes one underscore: "app::gen" gives "app_gen".
std::string namespace_stem(std::string_view ns) {
    std::string stem;
    for (std::size_t i = 0; i < ns.size(); ++i) {
        if (ns.substr(i, 2) == "::") {
            stem += '_';
            ++i;
        } else {
            stem += ns[i];
        }
    }
    return stem;
}

}  // namespace shell::codegen
