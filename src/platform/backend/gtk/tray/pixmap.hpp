#pragma once
// The tray image in the forms the two tray protocols take it.

#include <cstdint>
#include <vector>

#include "platform/core/result.hpp"
#include "platform/core/types.hpp"

namespace zuva::gtk::tray {

// D-Bus refuses arrays longer than 2^26 bytes, so no larger pixmap can be sent as IconPixmap.
inline constexpr std::uint64_t kMaxPixmapBytes = std::uint64_t{1} << 26;

// An image is usable when it has pixels, its RGBA data holds exactly width x height pixels and it
// fits into one D-Bus array.
[[nodiscard]] Status check_icon_image(const platform::IconImage& icon);

// StatusNotifierItem pixmaps are ARGB32 in network byte order: per pixel the bytes A, R, G, B,
// rows top to bottom, the same layout as our RGBA rows. Needs an image that passed
// check_icon_image.
std::vector<std::uint8_t> to_argb32_network_order(const platform::IconImage& icon);

}  // namespace zuva::gtk::tray
