#pragma once

// Readers for the compiled Windows resources (.res) and the version-info tree inside them,
// enough to check what the executable will carry without a Windows toolchain.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvela::test {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

Bytes read_binary_file(const std::filesystem::path& path);

// Bounds-checked readers; they throw std::out_of_range instead of reading past the buffer,
// so a truncated file fails the test with a message rather than undefined behaviour.
std::uint8_t read_u8(ByteView bytes, std::size_t offset);
std::uint16_t read_u16le(ByteView bytes, std::size_t offset);
std::uint32_t read_u32le(ByteView bytes, std::size_t offset);
std::uint32_t read_u32be(ByteView bytes, std::size_t offset);

constexpr std::size_t align4(std::size_t n) {
    return (n + 3U) & ~std::size_t{3};
}

// A resource type or name is either an ordinal or a UTF-16 string.
using ResId = std::variant<std::uint16_t, std::u16string>;

struct ResourceRecord {
    ResId type;
    ResId name;
    std::uint32_t data_version = 0;
    std::uint16_t memory_flags = 0;
    std::uint16_t language = 0;
    std::uint32_t version = 0;
    std::uint32_t characteristics = 0;
    Bytes data;
};

inline constexpr std::uint16_t kRtIcon = 3;
inline constexpr std::uint16_t kRtGroupIcon = 14;
inline constexpr std::uint16_t kRtVersion = 16;
inline constexpr std::uint16_t kRtManifest = 24;

// Parses a 32-bit .res file. Such a file opens with an empty record (no data, type and name
// ordinal 0) that tells it apart from the 16-bit format; it is required and not returned.
// Throws std::runtime_error / std::out_of_range on malformed input.
std::vector<ResourceRecord> parse_res(ByteView bytes);

// The record with ordinal type and ordinal name, or nullptr.
const ResourceRecord* find_resource(const std::vector<ResourceRecord>& records, std::uint16_t type,
                                    std::uint16_t name);

// One node of a VS_VERSIONINFO tree (VS_VERSIONINFO, StringFileInfo, StringTable, String,
// VarFileInfo, Var all share this layout).
struct VersionNode {
    std::u16string key;
    std::uint16_t type = 0;          // 1: value is text, 0: binary
    std::uint16_t value_length = 0;  // as stored: characters for text, bytes for binary
    Bytes value;
    std::vector<VersionNode> children;
};

VersionNode parse_version_tree(ByteView data);

// A text node's value up to its terminating NUL.
std::u16string text_value(const VersionNode& node);

// The node's children with the given key.
std::vector<const VersionNode*> children_named(const VersionNode& node, std::u16string_view key);

// Plain-ASCII UTF-16 to std::string, so assertions print readable values; throws otherwise.
std::string ascii(std::u16string_view text);

}  // namespace tarvela::test
