/*
 * Checks icon decoding by building PNG, DIB and ICO bytes in memory from a computed pixel pattern,
 * so the expected pixels are known exactly. The encoders nest: pixels become a PNG or DIB, and
 * encode_ico wraps one or more of those in a directory. Good files go through
 * decode_ico_first_image and must give back the same RGBA bytes, while damaged ones must fail with
 * a recognisable message. The last two tests read icons from disk, one from the fixture folder and
 * one through load_window_icon with a temporary bundle.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <memory>

#include "named_case.hpp"
#include "shell/codegen/file_io.hpp"
#include "shell/codegen/generator.hpp"
#include "shell/codegen/image.hpp"
#include "temp_dir.hpp"

namespace shell::codegen {
namespace {

using Pixels = std::vector<std::uint8_t>;

// A pattern in which every channel of every pixel differs, so flips and channel swaps show.
Pixels pattern(std::uint32_t w, std::uint32_t h) {
    Pixels px;
    // Rows run top to bottom, four bytes per pixel in RGBA order: pixel (1, 2) is 7, 10, 3, 254.
    // The casts wrap at 256, and alpha falls as x grows, reaching 0 at x = 255.
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            px.insert(px.end(), {static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 5),
                                 static_cast<std::uint8_t>(x + y), static_cast<std::uint8_t>(255 - x)});
    return px;
}

// Returns an empty buffer when libpng reports a failure. The row stride of 0 means tightly packed
// rows, so rgba must hold w * h * 4 bytes.
Bytes encode_png(std::uint32_t w, std::uint32_t h, const Pixels& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = PNG_FORMAT_RGBA;
    // Releases what libpng attached to the image on every return path; declared after image, it
    // runs while image still exists.
    const std::unique_ptr<png_image, decltype(&png_image_free)> guard(&image, &png_image_free);
    png_alloc_size_t size = 0;
    // With a null buffer libpng only works out the size needed; the second call then writes into a
    // buffer of that size.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) return {};
    Bytes out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) return {};
    out.resize(size);
    return out;
}

// Little-endian, low byte first: 0x1234 is stored as 34 12. Bits above the low 16 are dropped.
void put16(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 2; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A DIB as icons store it: doubled height, bottom-up BGRA rows, then the AND mask.
Bytes encode_dib(std::uint32_t w, std::uint32_t h, const Pixels& rgba, const std::vector<bool>& transparent,
                 std::uint16_t bits = 32, std::uint32_t compression = 0) {
    Bytes b;
    // The header's own size: the fields from here through the five zero words add up to 40 bytes.
    put32(b, 40);
    put32(b, w);
    put32(b, h * 2);
    put16(b, 1);
    put16(b, bits);
    put32(b, compression);
    for (int i = 0; i < 5; ++i) put32(b, 0);
    // The test-then-decrement form visits h - 1 down to 0 without the unsigned counter wrapping
    // inside the loop. Pixels are written as four bytes whatever bits says, so passing 24 changes
    // only the header.
    for (std::uint32_t row = h; row-- > 0;)
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint8_t* p = &rgba[(row * w + x) * 4];
            b.insert(b.end(), {p[2], p[1], p[0], p[3]});
        }
    // One mask bit per pixel, with rows padded to whole 4-byte units: widths 5 and 32 both give 4
    // bytes, 33 gives 8.
    const std::uint32_t stride = (w + 31) / 32 * 4;
    for (std::uint32_t row = h; row-- > 0;) {
        Bytes line(stride);
        // The leftmost pixel is the highest bit of its byte: x = 10 sets 0x20 in line[1]. A set
        // bit means transparent, and transparent needs an entry for each pixel or at() throws.
        for (std::uint32_t x = 0; x < w; ++x)
            if (transparent.at(row * w + x))
                line[x / 8] = static_cast<std::uint8_t>(line[x / 8] | (0x80 >> (x % 8)));
        b.insert(b.end(), line.begin(), line.end());
    }
    return b;
}

struct IcoImage {
    std::uint8_t width, height;
    Bytes data;
};

Bytes encode_ico(const std::vector<IcoImage>& images, std::uint16_t type = 1) {
    Bytes b;
    put16(b, 0);
    put16(b, type);
    put16(b, static_cast<std::uint32_t>(images.size()));
    // Image data starts after the 6-byte header and one 16-byte entry per image, so at 38 for two
    // images. Each entry's offset then moves on by the sizes before it, which holds only because
    // the data is appended in directory order.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (const auto& img : images) {
        // These are single bytes, so a side of 256 cannot be stored and is passed as 0.
        b.insert(b.end(), {img.width, img.height, 0, 0});
        put16(b, 1);
        put16(b, 32);
        put32(b, static_cast<std::uint32_t>(img.data.size()));
        put32(b, offset);
        offset += static_cast<std::uint32_t>(img.data.size());
    }
    for (const auto& img : images) b.insert(b.end(), img.data.begin(), img.data.end());
    return b;
}

struct DecodeCase : test_support::NamedCase {
    Bytes ico;
    std::uint32_t width, height;
    Pixels rgba;
};

class IcoDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(IcoDecode, FirstImageBecomesStraightRgba) {
    const auto& c = GetParam();
    const auto image = decode_ico_first_image(c.ico);
    ASSERT_TRUE(image.has_value()) << image.error().message;
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    EXPECT_EQ(image->rgba, c.rgba);
}

DecodeCase masked_dib_case() {
    // Old writers leave alpha at zero and express transparency through the AND mask only.
    Pixels px = pattern(32, 32);
    std::vector<bool> transparent(32 * 32);
    Pixels expected = px;
    // Every third pixel is masked out. The stored alpha is zero throughout, so the expected 0 or
    // 255 can come only from the mask; the colours are expected unchanged even where the pixel is
    // transparent.
    for (std::size_t i = 0; i < transparent.size(); ++i) {
        px[i * 4 + 3] = 0;
        transparent[i] = i % 3 == 0;
        expected[i * 4 + 3] = transparent[i] ? 0 : 255;
    }
    return {"dib_alpha_from_mask", encode_ico({{32, 32, encode_dib(32, 32, px, transparent)}}), 32, 32,
            expected};
}

// The two-image case differs in size so that picking the wrong entry shows. The 5x3 case has mask
// rows of one used byte and three of padding. Its mask and that of dib_32_with_alpha are all
// clear, so the alpha must come from the pixels.
INSTANTIATE_TEST_SUITE_P(
    Table, IcoDecode,
    ::testing::Values(
        DecodeCase{"png_32", encode_ico({{32, 32, encode_png(32, 32, pattern(32, 32))}}), 32, 32,
                   pattern(32, 32)},
        DecodeCase{"png_first_of_two",
                   encode_ico({{16, 16, encode_png(16, 16, pattern(16, 16))},
                               {32, 32, encode_png(32, 32, pattern(32, 32))}}),
                   16, 16, pattern(16, 16)},
        DecodeCase{"png_256_as_zero_in_directory",
                   encode_ico({{0, 0, encode_png(256, 256, pattern(256, 256))}}), 256, 256,
                   pattern(256, 256)},
        DecodeCase{"dib_32_with_alpha",
                   encode_ico({{32, 32, encode_dib(32, 32, pattern(32, 32), std::vector<bool>(32 * 32))}}),
                   32, 32, pattern(32, 32)},
        DecodeCase{"dib_odd_width",
                   encode_ico({{5, 3, encode_dib(5, 3, pattern(5, 3), std::vector<bool>(15))}}), 5, 3,
                   pattern(5, 3)},
        masked_dib_case()),
    test_support::case_name);

struct RejectCase : test_support::NamedCase {
    Bytes ico;
    std::string_view message_part;
};

// Takes the buffer by value, so the shared good icon stays intact for the other cases.
Bytes with_byte(Bytes b, std::size_t at, std::uint8_t value) {
    b.at(at) = value;
    return b;
}

class IcoReject : public ::testing::TestWithParam<RejectCase> {};

TEST_P(IcoReject, FailsWithAClearMessage) {
    const auto& c = GetParam();
    const auto image = decode_ico_first_image(c.ico);
    ASSERT_FALSE(image.has_value());
    EXPECT_NE(image.error().message.find(c.message_part), std::string::npos) << image.error().message;
}

const Bytes kGoodPngIco = encode_ico({{32, 32, encode_png(32, 32, pattern(32, 32))}});
const Bytes kGoodDib = encode_dib(4, 4, pattern(4, 4), std::vector<bool>(16));

// Byte 4 is the low byte of the image count. In the entry starting at byte 6, bytes 8 to 11 hold
// the size and 12 to 15 the offset, so 0x7f in the top byte pushes either far past the end. The
// good DIB is 120 bytes (40 header, 64 pixels, 16 mask), and cutting it at 60 ends inside the
// pixels. The corrupt PNG is hit at its byte 20, in the header chunk's height, after an intact
// signature.
INSTANTIATE_TEST_SUITE_P(
    Table, IcoReject,
    ::testing::Values(
        RejectCase{"empty", {}, "truncated"},
        RejectCase{"cursor_file", encode_ico({{4, 4, kGoodDib}}, 2), "not an icon"},
        RejectCase{"no_images", with_byte(kGoodPngIco, 4, 0), "no image"},
        RejectCase{"offset_past_end", with_byte(kGoodPngIco, 6 + 15, 0x7f), "outside the file"},
        RejectCase{"size_past_end", with_byte(kGoodPngIco, 6 + 11, 0x7f), "outside the file"},
        RejectCase{"dib_24_bit",
                   encode_ico({{4, 4, encode_dib(4, 4, pattern(4, 4), std::vector<bool>(16), 24)}}),
                   "24-bit"},
        RejectCase{"dib_bitfields",
                   encode_ico({{4, 4, encode_dib(4, 4, pattern(4, 4), std::vector<bool>(16), 32, 3)}}),
                   "only 32-bit uncompressed"},
        RejectCase{"dib_truncated", encode_ico({{4, 4, Bytes(kGoodDib.begin(), kGoodDib.begin() + 60)}}),
                   "truncated"},
        RejectCase{"png_corrupt", with_byte(kGoodPngIco, 6 + 16 + 20, 0xEE), "PNG"}),
    test_support::case_name);

TEST(WindowIcon, CommittedFixtureIconIs32x32WithClearCorners) {
    const auto ico = read_file(std::filesystem::path(TEST_FIXTURES_DIR) / "context_app/icons/icon.ico");
    ASSERT_TRUE(ico.has_value());
    const auto image = decode_ico_first_image(*ico);
    ASSERT_TRUE(image.has_value()) << image.error().message;
    // 32 * 32 pixels of 4 bytes; the fixed row width in the lambda below relies on this check.
    ASSERT_EQ(image->rgba.size(), 4096u);
    const auto pixel = [&](std::size_t x, std::size_t y) { return &image->rgba[(y * 32 + x) * 4]; };
    EXPECT_EQ(pixel(0, 0)[3], 0);      // outside the circle
    EXPECT_EQ(pixel(16, 16)[3], 255);  // inside it
    EXPECT_EQ(pixel(31, 16)[0], 255);  // red rises to the right
    EXPECT_EQ(pixel(16, 31)[1], 255);  // green rises downwards
}

TEST(WindowIcon, TakenFromTheBundlesIcoAndMustBe32x32) {
    const testing::TempDir dir;
    const auto as_text = [](const Bytes& b) { return std::string(b.begin(), b.end()); };
    dir.write("icons/icon.ico", as_text(encode_ico({{32, 32, encode_png(32, 32, pattern(32, 32))}})));
    // The first image is 16x16 and a valid 32x32 one follows, so success here would mean a later
    // image had been searched for.
    dir.write("icons/small.ico", as_text(encode_ico({{16, 16, encode_png(16, 16, pattern(16, 16))},
                                                     {32, 32, encode_png(32, 32, pattern(32, 32))}})));
    dir.write("icons/32x32.png", as_text(encode_png(32, 32, pattern(32, 32))));

    struct Case {
        std::vector<std::string> icons;
        std::string_view error_part;  // empty: succeeds
    };
    // The first case lists a PNG ahead of the .ico, which must be skipped rather than used or
    // refused.
    const Case cases[] = {
        {{"icons/32x32.png", "icons/icon.ico"}, ""},
        {{"icons/small.ico"}, "must be 32x32"},
        {{"icons/32x32.png"}, "no .ico"},
        {{}, "no .ico"},
        {{"icons/missing.ico"}, "cannot be read"},
    };
    for (const auto& c : cases) {
        ContextConfig config;
        config.base_dir = dir.path();
        config.bundle_icons = c.icons;
        const auto icon = load_window_icon(config);
        if (c.error_part.empty()) {
            ASSERT_TRUE(icon.has_value()) << icon.error().message;
            EXPECT_EQ(icon->rgba, pattern(32, 32));
        } else {
            ASSERT_FALSE(icon.has_value());
            EXPECT_NE(icon.error().message.find(c.error_part), std::string::npos) << icon.error().message;
        }
    }
}

}  // namespace
}  // namespace shell::codegen
