/*
 * Parses semantic version text into a SemVer, prints it back and orders two versions by
 * precedence. Parsing peels the text from the right: build metadata after '+', then the
 * pre-release after the first '-', and what remains must be three numbers. One bad part makes the
 * whole parse return nullopt. Comparison relies on what parsing enforces, above all that numeric
 * pre-release identifiers carry no leading zeros.
 */
#include "shell/semver.hpp"

#include <algorithm>
#include <charconv>

namespace shell {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), is_digit);
}

// A numeric part: digits only, no leading zero unless it is "0", and it must fit.
std::optional<std::uint64_t> parse_numeric(std::string_view s) {
    // The empty test is needed because all_digits is true for an empty string.
    if (s.empty() || !all_digits(s) || (s.size() > 1 && s.front() == '0')) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Overflow is reported through ec, so 18446744073709551616, one past the 64-bit maximum, is
    // rejected instead of wrapping.
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// Empty parts are kept: "1..2" gives "1", "" and "2", and an empty string gives one empty part.
// The parsers reject empty parts, which is how stray dots are caught. The views point into the
// caller's text.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto pos = s.find(sep);
        parts.push_back(s.substr(0, pos));
        if (pos == std::string_view::npos) return parts;
        s.remove_prefix(pos + 1);
    }
}

// Dot-separated identifiers; pre-release ones additionally forbid leading zeros in numbers.
std::optional<std::vector<std::string>> parse_identifiers(std::string_view s, bool pre_release) {
    std::vector<std::string> ids;
    for (const auto id : split(s, '.')) {
        if (id.empty() || !std::all_of(id.begin(), id.end(), is_identifier_char)) return std::nullopt;
        if (pre_release && all_digits(id) && id.size() > 1 && id.front() == '0') return std::nullopt;
        ids.emplace_back(id);
    }
    return ids;
}

// Numeric identifiers have no leading zeros, so a longer one is the larger one; this also
// orders values beyond 64 bits correctly.
std::strong_ordering compare_numeric_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
}

// Numbers compare by value, so 9 comes before 10, and a number ranks below an identifier with
// letters, so 2 comes before "beta".
std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
    const bool a_num = all_digits(a);
    const bool b_num = all_digits(b);
    if (a_num && b_num) return compare_numeric_text(a, b);
    if (a_num != b_num) return a_num ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

std::string join(const std::vector<std::string>& ids) {
    std::string out;
    for (const auto& id : ids) {
        if (!out.empty()) out += '.';
        out += id;
    }
    return out;
}

}  // namespace

std::optional<SemVer> SemVer::parse(std::string_view text) {
    SemVer v;
    // Build metadata goes first because it may contain '-': in "1.0.0+a-b" the dash would
    // otherwise start a pre-release.
    if (const auto plus = text.find('+'); plus != std::string_view::npos) {
        auto build = parse_identifiers(text.substr(plus + 1), false);
        if (!build) return std::nullopt;
        v.build = std::move(*build);
        text = text.substr(0, plus);
    }
    // Pre-release identifiers may themselves contain '-', so only the first one separates.
    if (const auto dash = text.find('-'); dash != std::string_view::npos) {
        auto pre = parse_identifiers(text.substr(dash + 1), true);
        if (!pre) return std::nullopt;
        v.pre = std::move(*pre);
        text = text.substr(0, dash);
    }
    const auto core = split(text, '.');
    if (core.size() != 3) return std::nullopt;
    const auto major = parse_numeric(core[0]);
    const auto minor = parse_numeric(core[1]);
    const auto patch = parse_numeric(core[2]);
    if (!major || !minor || !patch) return std::nullopt;
    v.major = *major;
    v.minor = *minor;
    v.patch = *patch;
    return v;
}

std::string SemVer::to_string() const {
    std::string out = std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
    if (!pre.empty()) out += '-' + join(pre);
    if (!build.empty()) out += '+' + join(build);
    return out;
}

// Build metadata takes no part, so 1.0.0+a and 1.0.0+b order as equal.
std::strong_ordering operator<=>(const SemVer& a, const SemVer& b) {
    if (const auto c = a.major <=> b.major; c != 0) return c;
    if (const auto c = a.minor <=> b.minor; c != 0) return c;
    if (const auto c = a.patch <=> b.patch; c != 0) return c;
    // True orders above false, so 1.0.0 ranks above 1.0.0-rc; two versions without a pre-release
    // are equal.
    if (a.pre.empty() || b.pre.empty()) return a.pre.empty() <=> b.pre.empty();
    const auto n = std::min(a.pre.size(), b.pre.size());
    for (std::size_t i = 0; i < n; ++i)
        if (const auto c = compare_identifier(a.pre[i], b.pre[i]); c != 0) return c;
    // When the shared identifiers tie, the longer list wins: 1.0.0-alpha is below 1.0.0-alpha.1.
    return a.pre.size() <=> b.pre.size();
}

}  // namespace shell
