/*
 * Tests decode_png_image on tray icons and small fixtures read from the source tree. Each decoded
 * image comes back as 8-bit RGBA rows with its width and height set, and that includes grayscale,
 * palette, 16-bit and interlaced input. Bad input gives a failed Result with a message. Files are
 * found through ZUVA_SOURCE_DIR, so the tests do not depend on the working folder.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/image/png_decode.hpp"

namespace zuva::image {
namespace {

// A file that cannot be opened records a failure and yields no bytes.
std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> fixture(const std::string& name) {
    return read_file(std::string(ZUVA_SOURCE_DIR) + "/tests/fixtures/image/" + name);
}

std::vector<std::uint8_t> pixel(const IconImage& image, std::uint32_t x, std::uint32_t y) {
    // Each row holds width pixels of 4 bytes, so in a 3-wide image pixel (1, 0) starts at byte 4
    // and (2, 1) at byte (1 × 3 + 2) × 4 = 20.
    const auto at = image.rgba.begin() + static_cast<std::ptrdiff_t>((y * image.width + x) * 4);
    return {at, at + 4};
}

using Px = std::vector<std::uint8_t>;

TEST(DecodePngImage, ReadsTheTrayArtwork) {
    Result<IconImage> image =
        decode_png_image(read_file(std::string(ZUVA_SOURCE_DIR) + "/icons/tray-gray.png"));
    ASSERT_TRUE(image) << image.error().message;
    EXPECT_EQ(image->width, 32u);
    EXPECT_EQ(image->height, 32u);
    EXPECT_EQ(image->rgba.size(), 4096u);
    // The top-left pixel of the artwork is fully transparent.
    EXPECT_EQ(pixel(*image, 0, 0)[3], 0);
}

TEST(DecodePngImage, TurnsOtherColourTypesIntoRgba) {
    Result<IconImage> gray = decode_png_image(fixture("gray8-3x2.png"));
    ASSERT_TRUE(gray) << gray.error().message;
    EXPECT_EQ(gray->width, 3u);
    EXPECT_EQ(gray->height, 2u);
    // A gray value is copied into red, green and blue, with full alpha.
    EXPECT_EQ(pixel(*gray, 1, 0), (Px{128, 128, 128, 255}));
    EXPECT_EQ(pixel(*gray, 2, 1), (Px{30, 30, 30, 255}));

    Result<IconImage> palette = decode_png_image(fixture("palette-2x2.png"));
    ASSERT_TRUE(palette) << palette.error().message;
    EXPECT_EQ(pixel(*palette, 0, 0), (Px{255, 0, 0, 255}));
    // A palette entry's transparency becomes the pixel's alpha.
    EXPECT_EQ(pixel(*palette, 1, 0), (Px{0, 0, 255, 128}));

    Result<IconImage> deep = decode_png_image(fixture("rgb16-2x1.png"));
    ASSERT_TRUE(deep) << deep.error().message;
    // 16-bit channels come down to 8 bits: black becomes 0 and white becomes 255.
    EXPECT_EQ(pixel(*deep, 0, 0), (Px{0, 0, 0, 255}));
    EXPECT_EQ(pixel(*deep, 1, 0), (Px{255, 255, 255, 255}));
}

TEST(DecodePngImage, ReadsInterlacedImages) {
    Result<IconImage> image = decode_png_image(fixture("rgba-adam7-9x9.png"));
    ASSERT_TRUE(image) << image.error().message;
    ASSERT_EQ(image->rgba.size(), 9u * 9u * 4u);
    for (std::uint32_t y = 0; y < 9; ++y) {
        for (std::uint32_t x = 0; x < 9; ++x) {
            // The fixture's pixels follow this formula, checked at all 81 positions; at (8, 2) red
            // is 224, green 56 and blue 16, and alpha is 255 because 10 % 3 is not 0.
            const Px expected = {static_cast<std::uint8_t>(x * 28), static_cast<std::uint8_t>(y * 28),
                                 static_cast<std::uint8_t>((x * y) % 256),
                                 static_cast<std::uint8_t>((x + y) % 3 ? 255 : 128)};
            EXPECT_EQ(pixel(*image, x, y), expected) << x << "," << y;
        }
    }
}

TEST(DecodePngImage, RefusesBadDataCleanly) {
    std::vector<std::uint8_t> tray = read_file(std::string(ZUVA_SOURCE_DIR) + "/icons/tray-red.png");
    const std::vector<std::uint8_t> signature(tray.begin(), tray.begin() + 8);
    const std::vector<std::uint8_t> truncated(tray.begin(),
                                              tray.begin() + static_cast<std::ptrdiff_t>(tray.size() / 2));
    // Every byte from offset 60 up to 20 bytes before the end is flipped, leaving the start and
    // the end of the file as they were.
    std::vector<std::uint8_t> garbled = tray;
    for (std::size_t i = 60; i < garbled.size() - 20; ++i)
        garbled[i] = static_cast<std::uint8_t>(garbled[i] ^ 0x5A);
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"signature only", signature},
        {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}},
        {"cut in the pixel data", truncated},
        {"pixel data garbled", garbled},
        {"checksum of the pixel data wrong", fixture("bad-crc-2x2.png")},
        {"header claims 100000 x 100000", fixture("huge-header.png")},
    };
    // Every case must fail, and must give a message that is not empty.
    for (const auto& c : cases) {
        Result<IconImage> image = decode_png_image(c.bytes);
        ASSERT_FALSE(image) << c.what;
        EXPECT_FALSE(image.error().message.empty()) << c.what;
    }
}

}  // namespace
}  // namespace zuva::image
