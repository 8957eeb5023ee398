#pragma once
// The tray image in the forms the two tray protocols take it.

#include <cstdint>
#include <vector>

#include "platform/base/result.hpp"
#include "platform/core/types.hpp"

namespace zuva::gtk::tray {

// StatusNotifierItem pixmaps are ARGB32 in network byte order: per pixel the bytes A, R, G, B,
// rows top to bottom, the same layout as our RGBA rows. Needs an image that passed the core's
// check_tray_image.
std::vector<std::uint8_t> to_argb32_network_order(const platform::IconImage& icon);

}  // namespace zuva::gtk::tray
