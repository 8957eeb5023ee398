#pragma once
// PNG decoding into 8-bit RGBA pixels.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/base/result.hpp"

namespace zuva::image {

// An RGBA image, 8 bits per channel, rows top to bottom, pixels left to right.
struct IconImage {
    std::vector<std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The most pixel data one decode may produce (64 MiB, a 4096 x 4096 image). A PNG header can claim
// any size up to 2^31 - 1 on each side; a claim past this bound is refused before anything is
// allocated.
inline constexpr std::uint64_t kMaxDecodedBytes = std::uint64_t{64} << 20;

// Decodes any PNG (every colour type and bit depth, interlaced or not) into RGBA8. Corrupt or
// truncated data, and images past kMaxDecodedBytes, give an Error; nothing is thrown.
[[nodiscard]] Result<IconImage> decode_png_image(std::span<const std::uint8_t> png);

}  // namespace zuva::image
