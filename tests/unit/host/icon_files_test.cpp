// Checks the committed raster icons that host/icons/make-icons.sh writes.

#include "icon_formats.hpp"
#include "res_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tarvela::test {
namespace {

const std::filesystem::path kIconsDir{TARVELA_ICONS_DIR};

// A failed ASSERT here returns from this helper only, so the calling test carries on with its next
// image.
void expect_rgba_png(ByteView bytes, unsigned size) {
    const auto png = read_png_header(bytes);
    ASSERT_TRUE(png.has_value()) << "not a PNG";
    EXPECT_EQ(png->width, size);
    EXPECT_EQ(png->height, size);
    EXPECT_EQ(png->bit_depth, 8);
    EXPECT_EQ(png->color_type, 6) << "expected RGBA";
}

TEST(IconFiles, IcoHoldsSixPngImagesWithThirtyTwoPixelsFirst) {
    const Bytes ico = read_binary_file(TARVELA_ICON_FILE);
    const auto entries = parse_ico_directory(ico);
    std::vector<unsigned> sizes;
    for (const auto& entry : entries) sizes.push_back(entry.width);
    // The first image becomes the default window icon, so its position matters, not just the set.
    ASSERT_EQ(sizes, (std::vector<unsigned>{32, 16, 24, 48, 64, 256}));

    // The directory entry and the PNG header each state a size, and the two must agree.
    for (const auto& entry : entries) {
        SCOPED_TRACE(std::to_string(entry.width) + " px entry");
        EXPECT_EQ(entry.height, entry.width);
        EXPECT_EQ(entry.bit_count, 32);
        EXPECT_EQ(entry.planes, 1);
        // Checked before the subspan below, which has undefined behaviour outside the buffer.
        // Widening the offset first keeps the sum from wrapping at 32 bits where size_t is 64 bits
        // wide.
        ASSERT_LE(std::size_t{entry.image_offset} + entry.bytes_in_res, ico.size());
        expect_rgba_png(ByteView(ico).subspan(entry.image_offset, entry.bytes_in_res), entry.width);
    }
}

TEST(IconFiles, PngsHaveTheSizeTheirNameStates) {
    // The @2x file has twice the pixels its name gives: 128 x 2 = 256.
    const std::map<std::string, unsigned> files{
        {"32x32.png", 32}, {"128x128.png", 128}, {"128x128@2x.png", 256}};
    for (const auto& [name, size] : files) {
        SCOPED_TRACE(name);
        expect_rgba_png(read_binary_file(kIconsDir / name), size);
    }
}

// The .icns is written by the script itself rather than by a tool, so its framing is checked too.
TEST(IconFiles, IcnsRecordsArePngsOfTheSizeTheirTypeDeclares) {
    const Bytes icns = read_binary_file(kIconsDir / "icon.icns");
    ASSERT_GE(icns.size(), 8U);
    EXPECT_EQ(std::string(icns.begin(), icns.begin() + 4), "icns");
    // The big-endian length in bytes 4 to 7 covers the whole file, its own 8-byte header included.
    EXPECT_EQ(read_u32be(icns, 4), icns.size());

    // Several types share a pixel size, such as icp5 and ic11 at 32, so the check goes by type and
    // not by size alone.
    const std::map<std::string, unsigned> expected{{"icp4", 16},  {"icp5", 32},  {"ic11", 32},  {"ic12", 64},
                                                   {"ic07", 128}, {"ic13", 256}, {"ic08", 256}, {"ic14", 512},
                                                   {"ic09", 512}, {"ic10", 1024}};
    std::map<std::string, unsigned> found;
    // Records start right after the file header. Each has a 4-byte type, a 4-byte length that
    // includes these 8 bytes, then the PNG. A record at 8 with length 1008 has its 1000-byte image
    // at 16, and the next record starts at 1016.
    std::size_t offset = 8;
    while (offset < icns.size()) {
        const std::string type(icns.begin() + static_cast<std::ptrdiff_t>(offset),
                               icns.begin() + static_cast<std::ptrdiff_t>(offset + 4));
        const std::uint32_t length = read_u32be(icns, offset + 4);
        // A length below 8 would make `length - 8` wrap around, and a length of 0 would keep the
        // loop at the same offset for ever.
        ASSERT_GE(length, 8U) << type;
        ASSERT_LE(offset + length, icns.size()) << type << " runs past the file";
        const auto png = read_png_header(ByteView(icns).subspan(offset + 8, length - 8));
        ASSERT_TRUE(png.has_value()) << type << " is not a PNG";
        EXPECT_EQ(png->width, png->height) << type;
        found[type] = png->width;
        offset += length;
    }
    // Comparing whole maps catches a missing type and an unexpected one as well as a wrong width.
    EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace tarvela::test
