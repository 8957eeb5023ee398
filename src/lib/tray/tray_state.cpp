/*
 * Keeps the last applied tray colour in a locked global and turns a colour into the tray's icon,
 * tooltip and menu. apply_tray_state records the colour before touching the tray. As a result,
 * current_tray_color, which is read by the menu handlers and the refresh closure, returns the last
 * applied colour even when the tray icon is missing. The two closure factories package either a
 * refresh or a polled colour for running on the main thread.
 */
#include "lib/tray/tray_state.hpp"

#include "context/tables/icons.hpp"
#include "lib/tray/tray_menu.hpp"
#include "platform/core/tray.hpp"
#include "platform/image/png_decode.hpp"

namespace zuva {

platform::GuardedValue<std::string> CURRENT_TRAY_COLOR;

TrayRow tray_row(std::string_view color) {
    if (color == "red")
        return {"ZUVA \u2014 result disputed", context::tray_icon_png(context::TrayTint::Red)};
    if (color == "yellow")
        return {"ZUVA \u2014 open wager pending", context::tray_icon_png(context::TrayTint::Yellow)};
    if (color == "green")
        return {"ZUVA \u2014 match on", context::tray_icon_png(context::TrayTint::Green)};
    // Any other text, including an empty string, falls back to gray.
    return {"ZUVA \u2014 watching for your matches", context::tray_icon_png(context::TrayTint::Gray)};
}

platform::GuardedValue<std::string>::Guard lock_tray_color() {
    return CURRENT_TRAY_COLOR.lock();
}

void apply_tray_state(const ApplicationHandle& app, const TrayColor& color) {
    {
        auto guard = lock_tray_color();
        // A poisoned record is left unchanged; the tray is still updated with the given colour.
        if (!guard.poisoned())
            guard.value() = color;
    }
    auto tray = platform::find_tray_icon(app, kTrayId);
    // Without a tray icon named kTrayId there is nothing to update, but the colour stays recorded.
    if (!tray)
        return;
    const TrayRow row = tray_row(color);
    // Each of the three updates is attempted on its own; a PNG that fails to decode or a menu that
    // fails to build leaves the previous image or menu in place.
    if (auto image = image::decode_png_image(row.png))
        (void)platform::set_tray_icon(*tray, std::move(image).value());
    (void)platform::set_tray_tooltip(*tray, std::string(row.tooltip));
    if (auto menu = build_tray_menu(app, color))
        (void)platform::set_tray_menu(*tray, std::move(menu).value());
}

TrayColor current_tray_color() {
    std::string copy;
    {
        auto guard = lock_tray_color();
        if (guard.poisoned())
            return "gray";
        copy = guard.value();
    }
    // The copy is taken under the lock, and the lock is released before the empty check.
    return copy.empty() ? TrayColor("gray") : copy;
}

std::function<void()> refresh_tray(ApplicationHandle app) {
    return [app = std::move(app)] { apply_tray_state(app, current_tray_color()); };
}

std::function<void()> apply_polled_state(ApplicationHandle app, std::string state) {
    // The state string is applied as given; an unknown value shows gray but is recorded unchanged.
    return [app = std::move(app), state = std::move(state)] { apply_tray_state(app, state); };
}

}  // namespace zuva
