/*
 * Reorders each 4-byte RGBA pixel into the A, R, G, B byte order that StatusNotifierItem pixmaps
 * use.
 */
#include "platform/backend/gtk/tray/pixmap.hpp"

#include <cstddef>
#include <limits>

namespace zuva::gtk::tray {

std::vector<std::uint8_t> to_argb32_network_order(const platform::IconImage& icon) {
    std::vector<std::uint8_t> argb(icon.rgba.size());
    // The i + 3 bound stops at the last whole pixel, so any trailing partial bytes keep their zero
    // value.
    for (std::size_t i = 0; i + 3 < icon.rgba.size(); i += 4) {
        argb[i] = icon.rgba[i + 3];
        argb[i + 1] = icon.rgba[i];
        argb[i + 2] = icon.rgba[i + 1];
        argb[i + 3] = icon.rgba[i + 2];
    }
    return argb;
}

}  // namespace zuva::gtk::tray
