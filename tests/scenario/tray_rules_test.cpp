// The rules of what a tray can show hold on every backend: the core checks them before the headless
// backend records anything, exactly as before the desktop's tray hands anything to D-Bus.

#include "platform/core/tray.hpp"
#include "scenario/harness.hpp"

namespace zuva::testing {
namespace {

// A 2×2 RGBA icon needs 2 × 2 × 4 = 16 bytes. This gives a valid baseline in which each case
// spoils exactly one field.
platform::TraySettings good_settings() {
    platform::TraySettings settings;
    settings.spec.id = "zuva-tray";
    settings.spec.icon.width = 2;
    settings.spec.icon.height = 2;
    settings.spec.icon.rgba.assign(16, 0x80);
    settings.spec.tooltip = "ZUVA";
    settings.spec.title = "ZUVA";
    return settings;
}

// Each spoiled creation must fail with its exact message, and none of them may produce a
// tray.create effect.
TEST(TrayRules, ACreationTheDesktopCannotShowIsRefusedBeforeTheBackend) {
    AppFixture f;
    struct Case {
        const char* what;
        void (*spoil)(platform::TraySettings&);
        const char* message;
    };
    const Case cases[] = {
        {"no pixels", [](platform::TraySettings& s) { s.spec.icon.rgba.clear(); },
         "the tray image's pixel data does not match its size"},
        {"empty image", [](platform::TraySettings& s) { s.spec.icon = {}; }, "the tray image has no pixels"},
        {"tooltip", [](platform::TraySettings& s) { s.spec.tooltip = "\xC3"; },
         "the tooltip is not valid UTF-8 text"},
        {"title", [](platform::TraySettings& s) { s.spec.title = std::string("Z\0A", 3); },
         "the tray title is not valid UTF-8 text"},
        {"menu",
         [](platform::TraySettings& s) {
             // An enabled plain entry whose text is a lone continuation byte.
             s.spec.menu.entries.push_back(platform::PlainEntry{"x", "\x80", true});
         },
         "a menu entry's text is not valid UTF-8 text"},
    };
    for (const Case& c : cases) {
        // The settings are rebuilt on each pass because create_tray_icon takes them by move.
        auto settings = good_settings();
        c.spoil(settings);
        f.on_main([&] {
            auto created = platform::create_tray_icon(*f.app, std::move(settings));
            ASSERT_FALSE(created.ok()) << c.what;
            EXPECT_EQ(created.error().message, c.message) << c.what;
        });
    }
    EXPECT_FALSE(has_line(f.effects(), "tray.create")) << "nothing reached the backend";
}

// Updates to an existing tray apply the same UTF-8 and image rules as creation. A tooltip that is
// too long is not refused but cut.
TEST(TrayRules, BadTooltipsAreRefusedAndLongOnesCut) {
    AppFixture f;
    f.create_tray();
    // Capturing the old tooltip shows that the 128-character value is new, not left over from
    // before.
    const std::string before = f.backend.tray("zuva-tray")->spec.tooltip;
    // Each of these four malformed forms must be refused with the tooltip message.
    const std::pair<std::string, const char*> refused[] = {
        {std::string("ZU\0VA", 5), "embedded NUL"},
        {"ZUVA \x80", "stray continuation byte"},
        {"ZUVA \xED\xA0\x80", "surrogate"},
        {"ZUVA \xC0\xAF", "overlong form"},
    };
    f.on_main([&] {
        auto tray = platform::find_tray_icon(*f.app, "zuva-tray").value();
        for (const auto& [tooltip, what] : refused) {
            auto status = platform::set_tray_tooltip(tray, tooltip);
            ASSERT_FALSE(status.ok()) << what;
            EXPECT_EQ(status.error().message, "the tooltip is not valid UTF-8 text") << what;
        }
        // A 300-character tooltip is accepted, and the check after on_main shows it stored cut to
        // 128 characters.
        EXPECT_TRUE(platform::set_tray_tooltip(tray, std::string(300, 'z')).ok());
        EXPECT_EQ(platform::set_tray_menu(tray, platform::TrayMenu{{platform::PlainEntry{"x", "\xFF", true}}})
                      .error()
                      .message,
                  "a menu entry's text is not valid UTF-8 text");
        EXPECT_EQ(platform::set_tray_icon(tray, platform::IconImage{}).error().message,
                  "the tray image has no pixels");
        // Creating a menu item on its own also refuses text that encodes a surrogate.
        EXPECT_FALSE(platform::create_menu_item(*f.app, "x", "\xED\xA0\x80", true).ok());
    });
    EXPECT_EQ(f.backend.tray("zuva-tray")->spec.tooltip, std::string(128, 'z'));
    EXPECT_NE(before, std::string(128, 'z'));
}

}  // namespace
}  // namespace zuva::testing
