/*
 * Decodes the directory at the head of an .ico file or a group icon resource into one list of
 * entries, and separately picks the size and pixel format out of a PNG header. Both directory
 * parsers run the same loop, handing it their entry size and a callback for the one trailing field
 * that differs. Directory reads go through the bounds-checked readers, so truncated input throws,
 * while the PNG reader answers nullopt.
 */
#include "icon_formats.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace tarvela::test {

namespace {

// Three 16-bit fields (reserved, type, count); the entries follow directly.
constexpr std::size_t kDirHeaderSize = 6;

std::uint16_t checked_count(ByteView bytes) {
    if (read_u16le(bytes, 0) != 0 || read_u16le(bytes, 2) != 1) {
        throw std::runtime_error("not an icon directory (reserved/type fields)");
    }
    return read_u16le(bytes, 4);
}

// A width or height byte of 0 stands for 256.
unsigned dimension(std::uint8_t stored) {
    return stored == 0 ? 256U : stored;
}

// Byte 3 is passed over. image_offset and icon_id keep their zero defaults until read_last sets
// one of them.
IconDirEntry read_common(ByteView bytes, std::size_t at) {
    IconDirEntry entry;
    entry.width = dimension(read_u8(bytes, at));
    entry.height = dimension(read_u8(bytes, at + 1));
    entry.color_count = read_u8(bytes, at + 2);
    entry.planes = read_u16le(bytes, at + 4);
    entry.bit_count = read_u16le(bytes, at + 6);
    entry.bytes_in_res = read_u32le(bytes, at + 8);
    return entry;
}

// The two directories differ only in their entries' size and what the entries end in, at byte 12:
// `read_last` reads that.
template <class ReadLast>
std::vector<IconDirEntry> read_directory(ByteView bytes, std::size_t entry_size, const ReadLast& read_last) {
    const std::uint16_t count = checked_count(bytes);
    std::vector<IconDirEntry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        // The second entry starts at 6 + 16 = 22 in an .ico file and at 6 + 14 = 20 in a group
        // resource. A count larger than the data throws at the first entry past the end.
        const std::size_t at = kDirHeaderSize + i * entry_size;
        IconDirEntry entry = read_common(bytes, at);
        read_last(entry, at + 12);
        entries.push_back(entry);
    }
    return entries;
}

}  // namespace

std::vector<IconDirEntry> parse_ico_directory(ByteView ico_file) {
    return read_directory(ico_file, 16, [&](IconDirEntry& entry, std::size_t at) {
        entry.image_offset = read_u32le(ico_file, at);
    });
}

std::vector<IconDirEntry> parse_group_icon_directory(ByteView group_icon_resource) {
    return read_directory(group_icon_resource, 14, [&](IconDirEntry& entry, std::size_t at) {
        entry.icon_id = read_u16le(group_icon_resource, at);
    });
}

std::optional<PngHeader> read_png_header(ByteView bytes) {
    static constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static constexpr std::array<std::uint8_t, 4> kIhdr{'I', 'H', 'D', 'R'};
    // Signature, chunk length and type, then width, height, bit depth, colour type.
    if (bytes.size() < 8 + 8 + 10) return std::nullopt;
    if (!std::equal(kSignature.begin(), kSignature.end(), bytes.begin())) return std::nullopt;
    // The chunk type follows the 8-byte signature and the 4-byte chunk length, hence 12.
    if (!std::equal(kIhdr.begin(), kIhdr.end(), bytes.begin() + 12)) return std::nullopt;
    // The length check covers bytes 0 to 25, so indexing 24 and 25 directly stays in range.
    return PngHeader{read_u32be(bytes, 16), read_u32be(bytes, 20), bytes[24], bytes[25]};
}

}  // namespace tarvela::test
