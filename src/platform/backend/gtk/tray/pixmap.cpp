#include "platform/backend/gtk/tray/pixmap.hpp"

#include <cstddef>
#include <limits>

namespace zuva::gtk::tray {

Status check_icon_image(const platform::IconImage& icon) {
    if (icon.width == 0 || icon.height == 0)
        return Error("the tray image has no pixels");
    const std::uint64_t bytes = std::uint64_t{icon.width} * icon.height * 4;
    if (bytes != icon.rgba.size())
        return Error("the tray image's pixel data does not match its size");
    if (bytes > kMaxPixmapBytes || icon.width > std::numeric_limits<std::int32_t>::max() ||
        icon.height > std::numeric_limits<std::int32_t>::max())
        return Error("the tray image is too large");
    return {};
}

std::vector<std::uint8_t> to_argb32_network_order(const platform::IconImage& icon) {
    std::vector<std::uint8_t> argb(icon.rgba.size());
    for (std::size_t i = 0; i + 3 < icon.rgba.size(); i += 4) {
        argb[i] = icon.rgba[i + 3];
        argb[i + 1] = icon.rgba[i];
        argb[i + 2] = icon.rgba[i + 1];
        argb[i + 3] = icon.rgba[i + 2];
    }
    return argb;
}

}  // namespace zuva::gtk::tray
