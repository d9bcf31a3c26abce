#pragma once
// The page assets embedded in the executable: an immutable table of brotli streams keyed by
// "/relative/path", the rules that map a request path onto it, and the type a response carries.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

using Bytes = std::vector<std::uint8_t>;

struct AssetEntry {
    std::string_view key;                // "/index.html", "/viewer/wasm/web-ifc.wasm", ...
    std::span<const std::uint8_t> data;  // brotli stream of the file's bytes
};

class AssetTable {
public:
    AssetTable() = default;
    // The entries must outlive the table (the generated tables are static data).
    explicit AssetTable(std::span<const AssetEntry> entries);

    // Exact, case-sensitive lookup; decompresses into a fresh buffer on every call.
    std::optional<Bytes> get(std::string_view key) const;
    bool contains(std::string_view key) const;
    std::span<const AssetEntry> entries() const { return entries_; }

private:
    const AssetEntry* find(std::string_view key) const;
    std::span<const AssetEntry> entries_;
    std::vector<const AssetEntry*> sorted_;  // by key, for binary search
};

struct ResolvedAsset {
    std::string key;
    Bytes bytes;
};

// Maps the path of an asset-origin URL onto the table: trailing "/" dropped, percent-decoded,
// then the key, key + ".html", key + "/index.html" and finally "/index.html" are tried in turn.
std::optional<ResolvedAsset> resolve_asset(const AssetTable& table, std::string_view url_path);

// Percent-decoding in which invalid UTF-8 in the result is replaced by U+FFFD, never rejected.
std::string percent_decode_lossy(std::string_view text);

// The content decides where it carries a known signature (PNG, WebAssembly, HTML); otherwise the
// extension of the requested path does, read as resolve_asset reads it (no query or fragment,
// one trailing "/" dropped).
std::string mime_type_for(std::string_view path, std::span<const std::uint8_t> content);

// Brotli helpers shared by the build step, the table and its tests.
std::optional<Bytes> brotli_decompress(std::span<const std::uint8_t> stream);
// Throws std::invalid_argument for a quality (0..11) or window (10..24) outside the format.
Bytes brotli_compress(std::span<const std::uint8_t> data, int quality, int window_bits);
// The WBITS value announced in a stream header (10..24), or nothing for a malformed header.
std::optional<int> brotli_window_bits(std::span<const std::uint8_t> stream);

}  // namespace shell
