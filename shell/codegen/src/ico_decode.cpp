/*
 * Turns the first image of an icon file into top-down RGBA pixels. decode_ico_first_image checks
 * the directory, cuts out the bytes its first entry points at and looks for a PNG signature: a
 * match goes to decode_png, anything else to decode_dib. The u16 and u32 readers do no bounds
 * check, so their callers test the buffer's size first.
 */
#include <algorithm>
#include <string>

#include "shell/codegen/image.hpp"

namespace shell::codegen {
namespace {

using ByteView = std::span<const std::uint8_t>;

std::uint16_t u16(ByteView d, std::size_t at) {
    return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8));
}
std::uint32_t u32(ByteView d, std::size_t at) {
    return static_cast<std::uint32_t>(d[at]) | static_cast<std::uint32_t>(d[at + 1]) << 8 |
           static_cast<std::uint32_t>(d[at + 2]) << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
}

Error ico_error(std::string message) {
    return make_error("ico", std::move(message));
}

// An icon's DIB is a BITMAPINFOHEADER whose height counts the colour rows and the 1-bit AND
// mask below them, stored bottom-up. Only the 32-bit form is read: its alpha channel is the
// transparency, and the mask only matters for old writers that left every alpha at zero.
Result<RgbaImage> decode_dib(ByteView dib) {
    constexpr std::size_t kHeaderSize = 40;
    if (dib.size() < kHeaderSize) return ico_error("the icon's bitmap header is truncated");
    const std::uint32_t header_size = u32(dib, 0);
    const auto width = static_cast<std::int32_t>(u32(dib, 4));
    const auto doubled_height = static_cast<std::int32_t>(u32(dib, 8));
    const std::uint16_t bit_count = u16(dib, 14);
    const std::uint32_t compression = u32(dib, 16);
    // The header may be longer than 40 bytes. The pixels start where it ends, so its stated size
    // must stay within the buffer for the subspan below to be valid.
    if (header_size < kHeaderSize || header_size > dib.size())
        return ico_error("the icon's bitmap header has an unexpected size");
    // The 1024 limit keeps w * h * 4 at 4 MiB or less, so the size arithmetic below cannot
    // overflow. A doubled height of 64 means 32 rows.
    if (width <= 0 || width > 1024 || doubled_height <= 0 || doubled_height % 2 != 0 ||
        doubled_height / 2 > 1024)
        return ico_error("the icon's bitmap has implausible dimensions");
    if (bit_count != 32 || compression != 0)
        return ico_error("the icon's first image is a " + std::to_string(bit_count) +
                         "-bit bitmap (compression " + std::to_string(compression) +
                         "); only 32-bit uncompressed bitmaps or PNG images are supported");

    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(doubled_height / 2);
    const std::size_t colour_bytes = w * h * 4;
    // Mask rows are padded to whole 4-byte units: a width of 32 gives 63 / 32 * 4 = 4 bytes, a
    // width of 33 gives 64 / 32 * 4 = 8.
    const std::size_t mask_stride = (w + 31) / 32 * 4;
    const ByteView colour = dib.subspan(header_size);
    if (colour.size() < colour_bytes) return ico_error("the icon's bitmap pixels are truncated");

    RgbaImage out{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                  std::vector<std::uint8_t>(colour_bytes)};
    for (std::size_t row = 0; row < h; ++row) {
        // With 32 rows, output row 0 comes from stored row 31. The copy below also swaps the first
        // and third bytes, since the file keeps blue first.
        const std::uint8_t* src = colour.data() + (h - 1 - row) * w * 4;
        std::uint8_t* dst = out.rgba.data() + row * w * 4;
        for (std::size_t x = 0; x < w; ++x) {
            dst[4 * x + 0] = src[4 * x + 2];
            dst[4 * x + 1] = src[4 * x + 1];
            dst[4 * x + 2] = src[4 * x + 0];
            dst[4 * x + 3] = src[4 * x + 3];
        }
    }

    bool any_alpha = false;
    for (std::size_t i = 3; i < out.rgba.size(); i += 4) any_alpha = any_alpha || out.rgba[i] != 0;
    if (!any_alpha) {
        const ByteView mask = colour.subspan(colour_bytes);
        // The mask is required only on this path; an icon with real alpha is accepted without one.
        if (mask.size() < mask_stride * h) return ico_error("the icon's transparency mask is truncated");
        for (std::size_t row = 0; row < h; ++row) {
            const std::uint8_t* bits = mask.data() + (h - 1 - row) * mask_stride;
            for (std::size_t x = 0; x < w; ++x) {
                // The leftmost pixel is the top bit of its byte: x = 10 reads byte 1 and shifts it
                // right by 5.
                const bool transparent = (bits[x / 8] >> (7 - x % 8)) & 1;
                out.rgba[(row * w + x) * 4 + 3] = transparent ? 0 : 255;
            }
        }
    }
    return out;
}

}  // namespace

Result<RgbaImage> decode_ico_first_image(ByteView ico) {
    constexpr std::size_t kDirSize = 6;
    constexpr std::size_t kEntrySize = 16;
    if (ico.size() < kDirSize + kEntrySize) return ico_error("the icon file is truncated");
    if (u16(ico, 0) != 0 || u16(ico, 2) != 1) return ico_error("not an icon file (bad ICONDIR header)");
    if (u16(ico, 4) == 0) return ico_error("the icon file holds no image");

    const std::uint32_t size = u32(ico, kDirSize + 8);
    const std::uint32_t offset = u32(ico, kDirSize + 12);
    // Subtracting avoids the sum offset + size, which could wrap in 32 bits. In a 100-byte file an
    // offset of 22 allows a size of up to 78.
    if (offset > ico.size() || size > ico.size() - offset)
        return ico_error("the icon's first image lies outside the file");
    const ByteView image = ico.subspan(offset, size);

    static constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (image.size() >= sizeof kPngSignature &&
        std::equal(std::begin(kPngSignature), std::end(kPngSignature), image.begin())) {
        auto png = decode_png(image);
        if (!png) return ico_error("the icon's first image: " + png.error().message);
        return png;
    }
    return decode_dib(image);
}

}  // namespace shell::codegen
