#include <gtest/gtest.h>

#include "platform/backend/gtk/tray/pixmap.hpp"

namespace zuva::gtk::tray {
namespace {

platform::IconImage image(std::uint32_t width, std::uint32_t height, std::size_t bytes) {
    platform::IconImage icon;
    icon.width = width;
    icon.height = height;
    icon.rgba.assign(bytes, 0);
    return icon;
}

TEST(TrayPixmap, ChecksThatPixelsMatchTheSize) {
    struct Case {
        std::uint32_t width, height;
        std::size_t bytes;
        bool ok;
    };
    for (const Case& c :
         {Case{32, 32, 4096, true}, Case{1, 1, 4, true}, Case{0, 0, 0, false}, Case{32, 0, 0, false},
          Case{32, 32, 4095, false}, Case{32, 32, 4100, false}, Case{0x80000000u, 1, 0, false}}) {
        EXPECT_EQ(check_icon_image(image(c.width, c.height, c.bytes)).ok(), c.ok)
            << c.width << "x" << c.height << " with " << c.bytes << " bytes";
    }
}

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
