/*
 * Checks the embedded icons against the files under icons/. The four tray icons must match their
 * files byte for byte and be 32-pixel, 8-bit RGBA, non-interlaced PNGs. Each must decode to one
 * mark in its exact tint, anti-aliased in alpha only. The default window icon must equal the
 * decoded 32x32.png and point to the same bytes on every call. The bundle icons must decode to
 * their stated sizes with a transparent first pixel.
 */
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>

#include "context/tables/icons.hpp"
#include "platform/image/png_decode.hpp"

namespace zuva::context {
namespace {

// If the file cannot be opened, this records a failure naming the path and returns an empty
// vector, which the later comparisons then reject.
std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads four bytes at offset at as a big-endian 32-bit value, as PNG stores them.
std::uint32_t be32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
           std::uint32_t{bytes[at + 2]} << 8 | std::uint32_t{bytes[at + 3]};
}

// Ties each tint to its file under icons/ and to the exact RGB every visible pixel of that icon
// must have.
struct Tint {
    TrayTint tint;
    const char* file;
    std::array<std::uint8_t, 3> rgb;
};

const Tint kTints[] = {
    {TrayTint::Gray, "tray-gray.png", {160, 168, 180}},
    {TrayTint::Red, "tray-red.png", {246, 70, 70}},
    {TrayTint::Yellow, "tray-yellow.png", {251, 203, 25}},
    {TrayTint::Green, "tray-green.png", {35, 203, 97}},
};

TEST(TrayIcons, AreThirtyTwoPixelRgbaPngsWithoutInterlacing) {
    for (const Tint& t : kTints) {
        SCOPED_TRACE(t.file);
        const std::span<const std::uint8_t> png = tray_icon_png(t.tint);
        EXPECT_EQ(std::vector<std::uint8_t>(png.begin(), png.end()),
                  read_file(std::string(ZUVA_SOURCE_DIR) + "/icons/" + t.file));
        // Needs more than 33 bytes, so the signature and the whole IHDR chunk (8 + 4 + 4 + 13 + 4
        // CRC) are there before the offsets below are read.
        ASSERT_GT(png.size(), 33u);
        // The IHDR chunk comes first: width, height, bit depth, colour type, ..., interlace.
        EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
        // Width is at offset 16 and height at 20. Bit depth is at 24, where 8 is expected. Colour
        // type is at 25, where 6 means RGBA. Interlace is at 28, where 0 means none.
        EXPECT_EQ(be32(png, 16), 32u);
        EXPECT_EQ(be32(png, 20), 32u);
        EXPECT_EQ(png[24], 8);
        EXPECT_EQ(png[25], 6);
        EXPECT_EQ(png[28], 0);
        RecordProperty(t.file, static_cast<int>(png.size()));
    }
}

TEST(TrayIcons, ShowOneMarkInTheirTintOnTransparency) {
    for (const Tint& t : kTints) {
        SCOPED_TRACE(t.file);
        Result<image::IconImage> decoded = image::decode_png_image(tray_icon_png(t.tint));
        ASSERT_TRUE(decoded) << decoded.error().message;
        // 32 × 32 pixels × 4 bytes gives 4096.
        ASSERT_EQ(decoded->rgba.size(), 4096u);
        EXPECT_EQ(decoded->rgba[3], 0) << "first pixel transparent";
        std::size_t opaque = 0;
        std::size_t partial = 0;
        for (std::size_t i = 0; i < decoded->rgba.size(); i += 4) {
            const std::uint8_t alpha = decoded->rgba[i + 3];
            if (alpha == 0)
                continue;
            // Edges are anti-aliased in alpha alone: every visible pixel has the row's exact tint.
            EXPECT_EQ(
                (std::array<std::uint8_t, 3>{decoded->rgba[i], decoded->rgba[i + 1], decoded->rgba[i + 2]}),
                t.rgb)
                << "pixel " << i / 4;
            // Counts a fully opaque pixel as opaque and any other visible pixel as an anti-aliased
            // edge.
            ++(alpha == 255 ? opaque : partial);
        }
        EXPECT_GT(opaque, 300u);
        EXPECT_GT(partial, 40u) << "anti-aliased edges";
    }
}

TEST(DefaultWindowIcon, IsTheThirtyTwoPixelApplicationIcon) {
    const IconView icon = default_window_icon();
    EXPECT_EQ(icon.width, 32u);
    EXPECT_EQ(icon.height, 32u);
    ASSERT_EQ(icon.rgba.size(), 4096u);
    // Equal data pointers from two calls show the view refers to the same stored bytes, not a
    // fresh copy.
    EXPECT_EQ(default_window_icon().rgba.data(), icon.rgba.data()) << "refers to the same constant bytes";

    Result<image::IconImage> file =
        image::decode_png_image(read_file(std::string(ZUVA_SOURCE_DIR) + "/icons/32x32.png"));
    ASSERT_TRUE(file) << file.error().message;
    EXPECT_EQ(file->rgba, std::vector<std::uint8_t>(icon.rgba.begin(), icon.rgba.end()));

    const auto pixel = [&](std::size_t x, std::size_t y) {
        // Pixels are stored row by row, so (31, 0) starts at byte 124 and (0, 31) at byte 3968.
        const std::size_t at = (y * 32 + x) * 4;
        return std::array<std::uint8_t, 4>{icon.rgba[at], icon.rgba[at + 1], icon.rgba[at + 2],
                                           icon.rgba[at + 3]};
    };
    // Rounded, transparent corners.
    for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}}) {
        EXPECT_EQ(pixel(static_cast<std::size_t>(x), static_cast<std::size_t>(y))[3], 0) << x << "," << y;
    }
    std::size_t field = 0;
    std::size_t outline = 0;
    for (std::size_t y = 0; y < 32; ++y) {
        for (std::size_t x = 0; x < 32; ++x) {
            const auto p = pixel(x, y);
            // Counts pixels that exactly match each of the two fully opaque RGBA values.
            field += p == std::array<std::uint8_t, 4>{0x4b, 0xf3, 0x64, 255};
            outline += p == std::array<std::uint8_t, 4>{0x11, 0x0c, 0x21, 255};
        }
    }
    EXPECT_GT(field, 250u);
    EXPECT_GT(outline, 60u);
}

TEST(BundleIcons, HaveTheirSizes) {
    const struct {
        const char* file;
        std::uint32_t size;
    } icons[] = {{"32x32.png", 32}, {"128x128.png", 128}, {"128x128@2x.png", 256}, {"icon.png", 512}};
    for (const auto& icon : icons) {
        const std::vector<std::uint8_t> png = read_file(std::string(ZUVA_SOURCE_DIR) + "/icons/" + icon.file);
        Result<image::IconImage> decoded = image::decode_png_image(png);
        ASSERT_TRUE(decoded) << icon.file;
        EXPECT_EQ(decoded->width, icon.size) << icon.file;
        EXPECT_EQ(decoded->height, icon.size) << icon.file;
        // Byte 25 of the raw file is the colour type; 6 means RGBA.
        EXPECT_EQ(png[25], 6) << icon.file;
        EXPECT_EQ(decoded->rgba[3], 0) << icon.file;
    }
}

}  // namespace
}  // namespace zuva::context
