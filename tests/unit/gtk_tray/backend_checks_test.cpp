// The backend's answers to input it cannot show; none of these reach D-Bus or GTK.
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

TEST(GtkTrayBackend, RefusesASpecItCannotShow) {
    auto trays = make_gtk_tray_backend({"app.korvane.desktop", "ZUVA"});
    struct Case {
        const char* what;
        void (*spoil)(platform::TraySpec&);
        const char* message;
    };
    const Case cases[] = {
        {"no pixels", [](platform::TraySpec& s) { s.icon.rgba.clear(); },
         "the tray image's pixel data does not match its size"},
        {"empty image", [](platform::TraySpec& s) { s.icon = {}; }, "the tray image has no pixels"},
        {"tooltip", [](platform::TraySpec& s) { s.tooltip = "\xC3"; }, "the tooltip is not valid UTF-8 text"},
        {"title", [](platform::TraySpec& s) { s.title = std::string("Z\0A", 3); },
         "the tray title is not valid UTF-8 text"},
        {"menu",
         [](platform::TraySpec& s) {
             s.menu.entries.push_back(platform::PlainEntry{"x", "\x80", true});
         },
         "a menu entry's text is not valid UTF-8 text"},
    };
    for (const Case& c : cases) {
        auto spec = good_spec();
        c.spoil(spec);
        auto created = trays->create_tray(spec, {});
        ASSERT_FALSE(created.ok()) << c.what;
        EXPECT_EQ(created.error().message, c.message) << c.what;
    }
}

TEST(GtkTrayBackend, SettersOnAnUnknownIconFail) {
    auto trays = make_gtk_tray_backend({"app.korvane.desktop", "ZUVA"});
    EXPECT_EQ(trays->set_tray_icon(7, good_spec().icon).error().message, "the tray icon is gone");
    EXPECT_EQ(trays->set_tray_tooltip(7, "ZUVA").error().message, "the tray icon is gone");
    EXPECT_EQ(trays->set_tray_menu(7, {}).error().message, "the tray icon is gone");
    trays->remove_all_trays();  // nothing to remove: no effect
}

TEST(GtkTrayBackend, PreparesOnlyEntriesWithValidText) {
    auto trays = make_gtk_tray_backend({"app.korvane.desktop", "ZUVA"});
    EXPECT_TRUE(trays->prepare_menu_entry(platform::PlainEntry{"show", "Open ZUVA", true}).ok());
    EXPECT_TRUE(trays->prepare_menu_entry(platform::SeparatorEntry{}).ok());
    EXPECT_FALSE(trays->prepare_menu_entry(platform::CheckEntry{"x", "\xED\xA0\x80", true, false}).ok());
}

}  // namespace
}  // namespace zuva::gtk
