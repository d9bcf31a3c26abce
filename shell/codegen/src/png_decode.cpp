/*
 * Decodes a PNG held in memory to 8-bit RGBA through libpng's simplified API.
 */
#include <png.h>

#include <memory>

#include "shell/codegen/image.hpp"

namespace shell::codegen {
namespace {

// png_image owns libpng state once reading has begun; this frees it on every exit path.
struct PngImage {
    png_image image{};
    // libpng refuses an image whose version is not set, so this must happen before reading begins.
    PngImage() { image.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image); }
    // A copy would share the libpng state and free it twice.
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
};

}  // namespace

Result<RgbaImage> decode_png(std::span<const std::uint8_t> png) {
    PngImage p;
    if (!png_image_begin_read_from_memory(&p.image, png.data(), png.size()))
        return make_error("png", std::string("cannot read PNG: ") + p.image.message);
    // Set after the header is read and before the size is computed: PNG_IMAGE_SIZE depends on the
    // format, so a 16 by 16 image needs 1024 bytes.
    p.image.format = PNG_FORMAT_RGBA;

    RgbaImage out;
    out.width = p.image.width;
    out.height = p.image.height;
    out.rgba.resize(PNG_IMAGE_SIZE(p.image));
    if (!png_image_finish_read(&p.image, nullptr, out.rgba.data(), 0, nullptr))
        return make_error("png", std::string("cannot decode PNG: ") + p.image.message);
    return out;
}

}  // namespace shell::codegen
