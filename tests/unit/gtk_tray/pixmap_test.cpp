/*
 * Checks that each RGBA pixel is reordered alpha first, so 0x11 0x22 0x33 0x44 becomes 0x44 0x11
 * 0x22 0x33.
 */
#include <gtest/gtest.h>

#include "platform/backend/gtk/tray/pixmap.hpp"

namespace zuva::gtk::tray {
namespace {

TEST(TrayPixmap, RgbaBecomesArgbInNetworkByteOrder) {
    platform::IconImage icon;
    icon.width = 2;
    icon.height = 1;
    icon.rgba = {0x11, 0x22, 0x33, 0x44, 0xA0, 0xA8, 0xB4, 0xFF};
    const std::vector<std::uint8_t> expected = {0x44, 0x11, 0x22, 0x33, 0xFF, 0xA0, 0xA8, 0xB4};
    EXPECT_EQ(to_argb32_network_order(icon), expected);
}

}  // namespace
}  // namespace zuva::gtk::tray
