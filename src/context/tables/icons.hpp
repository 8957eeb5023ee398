#pragma once
// The artwork the program carries: the four tray images and the default window icon.

#include <cstdint>
#include <span>

namespace zuva::context {

// The tray image's tint, one per row of the tray's colour table.
enum class TrayTint { Gray, Red, Yellow, Green };

// The tray image as PNG bytes (32 x 32, 8-bit RGBA, not interlaced).
[[nodiscard]] std::span<const std::uint8_t> tray_icon_png(TrayTint tint) noexcept;

inline constexpr std::uint32_t kWindowIconSize = 32;
inline constexpr std::size_t kWindowIconBytes = std::size_t{kWindowIconSize} * kWindowIconSize * 4;

// The default window icon's pixels: RGBA, rows top to bottom, referring to constant data.
struct IconView {
    std::span<const std::uint8_t, kWindowIconBytes> rgba;
    std::uint32_t width;
    std::uint32_t height;
};

// The same pixels as the 32-pixel application icon.
[[nodiscard]] IconView default_window_icon() noexcept;

}  // namespace zuva::context
