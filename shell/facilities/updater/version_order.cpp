#include "version_order.hpp"

#include <algorithm>
#include <string_view>

namespace shell::facilities::updater {
namespace {

bool all_digits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Build identifiers may carry leading zeros: equal numbers then order by their written length.
std::strong_ordering compare_build_identifier(std::string_view a, std::string_view b) {
    const bool a_num = all_digits(a);
    const bool b_num = all_digits(b);
    if (a_num && b_num) {
        const auto a_digits = a.substr(std::min(a.find_first_not_of('0'), a.size()));
        const auto b_digits = b.substr(std::min(b.find_first_not_of('0'), b.size()));
        if (a_digits.size() != b_digits.size()) return a_digits.size() <=> b_digits.size();
        if (const auto c = a_digits.compare(b_digits) <=> 0; c != 0) return c;
        return a.size() <=> b.size();
    }
    if (a_num != b_num) return a_num ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

}  // namespace

std::strong_ordering compare_release_versions(const SemVer& a, const SemVer& b) {
    if (const auto c = a <=> b; c != 0) return c;
    // No build metadata sorts first; then identifier by identifier, a longer list after its prefix.
    const auto n = std::min(a.build.size(), b.build.size());
    for (std::size_t i = 0; i < n; ++i)
        if (const auto c = compare_build_identifier(a.build[i], b.build[i]); c != 0) return c;
    return a.build.size() <=> b.build.size();
}

bool is_newer_release(const SemVer& candidate, const SemVer& current) {
    return compare_release_versions(candidate, current) > 0;
}

}  // namespace shell::facilities::updater
