#pragma once

// Directory readers for .ico files and RT_GROUP_ICON resources (the same directory with the
// image offset replaced by a resource id), plus the PNG header fields the icons are checked on.

#include "res_file.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace tarvela::test {

struct IconDirEntry {
    unsigned width = 0;  // the stored 0 already turned into 256
    unsigned height = 0;
    std::uint8_t color_count = 0;
    std::uint16_t planes = 0;
    std::uint16_t bit_count = 0;
    std::uint32_t bytes_in_res = 0;
    std::uint32_t image_offset = 0;  // .ico only
    std::uint16_t icon_id = 0;       // RT_GROUP_ICON only: name of the RT_ICON resource
};

// Both throw when the header is not an icon directory (reserved 0, type 1) or is truncated.
std::vector<IconDirEntry> parse_ico_directory(ByteView ico_file);
std::vector<IconDirEntry> parse_group_icon_directory(ByteView group_icon_resource);

struct PngHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t bit_depth = 0;
    std::uint8_t color_type = 0;  // 6: truecolour with alpha
};

// The IHDR fields, or nullopt when the bytes do not start with a PNG signature and IHDR chunk.
std::optional<PngHeader> read_png_header(ByteView bytes);

}  // namespace tarvela::test
