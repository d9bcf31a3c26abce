#include <array>
#include <optional>

#include "shell/assets.hpp"
#include "shell/utf8.hpp"

namespace shell {
namespace {

std::optional<unsigned> hex_value(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    return std::nullopt;
}

}  // namespace

std::string percent_decode_lossy(std::string_view text) {
    std::string raw;
    raw.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const auto hi = hex_value(text[i + 1]);
            const auto lo = hex_value(text[i + 2]);
            if (hi && lo) {
                raw += static_cast<char>((*hi << 4) | *lo);
                i += 2;
                continue;
            }
        }
        // A '%' not followed by two hex digits stays as it is, like a browser leaves it.
        raw += text[i];
    }
    return utf8_lossy(raw);
}

std::optional<ResolvedAsset> resolve_asset(const AssetTable& table, std::string_view url_path) {
    // A literal '?' or '#' cannot be part of a path (they arrive encoded), so anything from
    // there on is a query or fragment that a caller left attached.
    url_path = url_path.substr(0, url_path.find_first_of("?#"));
    if (url_path.ends_with('/')) url_path.remove_suffix(1);

    std::string path = percent_decode_lossy(url_path);
    if (path.empty())
        path = "index.html";
    else if (path.front() == '/')
        path.erase(0, 1);

    const std::array<std::string, 4> candidates = {
        "/" + path,
        "/" + path + ".html",
        "/" + path + "/index.html",
        "/index.html",
    };
    for (const auto& key : candidates) {
        if (!table.contains(key)) continue;
        // A stored stream that does not decode is a broken build, not a reason to fall back.
        auto bytes = table.get(key);
        if (!bytes) return std::nullopt;
        return ResolvedAsset{key, std::move(*bytes)};
    }
    return std::nullopt;
}

}  // namespace shell
