// The backend's answers for icons it does not hold; none of these reach D-Bus or GTK.
#include <gtest/gtest.h>

#include "platform/backend/gtk/tray/gtk_tray.hpp"

namespace zuva::gtk {
namespace {

platform::TraySpec good_spec() {
    platform::TraySpec spec;
    spec.id = "zuva-tray";
    spec.icon.width = 2;
    spec.icon.height = 2;
    spec.icon.rgba.assign(16, 0x80);
    spec.tooltip = "ZUVA";
    spec.title = "ZUVA";
    return spec;
}

TEST(GtkTrayBackend, SettersOnAnUnknownIconFail) {
    auto trays = make_gtk_tray_backend({"app.korvane.desktop", "ZUVA"});
    EXPECT_EQ(trays->set_tray_icon(7, good_spec().icon).error().message, "the tray icon is gone");
    EXPECT_EQ(trays->set_tray_tooltip(7, "ZUVA").error().message, "the tray icon is gone");
    EXPECT_EQ(trays->set_tray_menu(7, {}).error().message, "the tray icon is gone");
    trays->remove_all_trays();  // nothing to remove: no effect
}

}  // namespace
}  // namespace zuva::gtk
