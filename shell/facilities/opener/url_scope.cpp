#include "url_scope.hpp"

namespace shell::facilities {

namespace {
bool matches_any(const nlohmann::json& entries, std::string_view url) {
    for (const auto& entry : entries)
        if (entry.is_object() && entry.contains("url") && entry["url"].is_string() &&
            glob_match(entry["url"].get<std::string>(), url))
            return true;
    return false;
}
}  // namespace

bool url_in_scope(const Scope* scope, std::string_view url) {
    if (!scope) return false;
    // Control characters and spaces have no place in an address handed to the system.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return matches_any(scope->allow, url) && !matches_any(scope->deny, url);
}

}  // namespace shell::facilities
