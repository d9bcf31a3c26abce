/*
 * Measures, splits and rewrites HTTP request heads held as plain bytes, with no state kept between
 * calls. Scanning finds where a head ends while holding it to the limits; parsing takes a complete
 * head apart into method, target and fields. For a body the server has decompressed, the head is
 * rebuilt from its original text with the new length. All three end a line at LF and accept a CR
 * before it.
 */
#include "server/request_head.hpp"

#include <algorithm>

namespace ifc_sidecar {

namespace {

std::string_view trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    // Only ASCII letters are folded, so the result does not depend on the locale.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

HeadScan scan_request_head(std::string_view received, std::size_t max_head_bytes, std::size_t max_fields) {
    std::size_t lines = 0;
    for (std::size_t start = 0;;) {
        const auto end = received.find('\n', start);
        if (end == std::string_view::npos) {
            // A head that has already outgrown the limit is refused without waiting for its end.
            if (received.size() > max_head_bytes) return {HeadState::TooLarge, 0};
            return {HeadState::Incomplete, 0};
        }
        const auto line = received.substr(start, end - start);
        // The closing blank line counts towards the limit: a head of exactly max_head_bytes,
        // ending included, still passes.
        if (end + 1 > max_head_bytes) return {HeadState::TooLarge, 0};
        if (line.empty() || line == "\r") return {HeadState::Complete, end + 1};
        if (++lines > max_fields + 1) return {HeadState::TooManyFields, 0};
        start = end + 1;
    }
}

std::optional<std::string_view> RequestHeadFields::find(std::string_view name) const {
    // When a field is repeated, the first one wins.
    for (const auto& [field, value] : fields)
        if (equals_ignoring_case(field, name)) return value;
    return std::nullopt;
}

std::optional<RequestHeadFields> parse_request_head(std::string_view head) {
    RequestHeadFields parsed;
    auto next_line = [&head]() -> std::optional<std::string_view> {
        const auto end = head.find('\n');
        if (end == std::string_view::npos) return std::nullopt;
        auto line = head.substr(0, end);
        head.remove_prefix(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        return line;
    };
    const auto request_line = next_line();
    if (!request_line) return std::nullopt;
    const auto first_space = request_line->find(' ');
    const auto last_space = request_line->rfind(' ');
    // The line is split at its first and last space, which must differ: "GET /a b HTTP/1.1" gives
    // the target "/a b", while "GET /a" is refused.
    if (first_space == std::string_view::npos || first_space == last_space) return std::nullopt;
    parsed.method = request_line->substr(0, first_space);
    parsed.target = request_line->substr(first_space + 1, last_space - first_space - 1);
    while (const auto line = next_line()) {
        if (line->empty()) break;
        const auto colon = line->find(':');
        if (colon == std::string_view::npos || colon == 0) return std::nullopt;
        parsed.fields.emplace_back(line->substr(0, colon), trim(line->substr(colon + 1)));
    }
    return parsed;
}

std::string head_with_length(std::string_view head, const std::vector<std::string_view>& dropped,
                             std::size_t content_length) {
    std::string out;
    out.reserve(head.size() + 32);
    bool first = true;
    for (std::size_t start = 0; start < head.size();) {
        auto end = head.find('\n', start);
        if (end == std::string_view::npos) end = head.size() - 1;
        auto line = head.substr(start, end - start);
        start = end + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty()) break;
        const auto colon = line.find(':');
        const bool drop = !first && colon != std::string_view::npos &&
                          std::any_of(dropped.begin(), dropped.end(), [&](std::string_view name) {
                              return equals_ignoring_case(line.substr(0, colon), name);
                          });
        first = false;
        if (drop) continue;
        out.append(line);
        out.append("\r\n");
    }
    // Written after the kept fields; the caller must list Content-Length in dropped, or the old
    // value would stay beside this one.
    out.append("Content-Length: " + std::to_string(content_length) + "\r\n\r\n");
    return out;
}

}  // namespace ifc_sidecar
