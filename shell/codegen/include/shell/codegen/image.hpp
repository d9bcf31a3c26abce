#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "shell/result.hpp"

namespace shell::codegen {

// 8-bit RGBA, row-major from the top, straight (not premultiplied) alpha.
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

Result<RgbaImage> decode_png(std::span<const std::uint8_t> png);

// The first image of an icon (.ico) file, whether stored as PNG or as a 32-bit DIB.
Result<RgbaImage> decode_ico_first_image(std::span<const std::uint8_t> ico);

}  // namespace shell::codegen
