/*
 * Keeps one tray icon's image, tooltip and menu, and sends each change to whichever of its two
 * displays exist: the StatusNotifierItem (`sni_`) and the XEmbed icon (`xembed_`). `create` starts
 * the item with hooks that point back at the heap object. The watcher's answer then hides or shows
 * the XEmbed fallback; with no session bus, the fallback is shown at once. Clicks from either
 * display open the shared popup, then go to the pointer callback. Menu choices from the popup or
 * the item's own menu go to the choice callback.
 */
#include "platform/backend/gtk/tray/tray_icon.hpp"

#include <utility>

#include "platform/backend/gtk/support/safe_call.hpp"
#include "platform/backend/gtk/tray/menu_layout.hpp"
#include "platform/backend/gtk/tray/pixmap.hpp"

namespace zuva::gtk::tray {

TrayIcon::TrayIcon(const TrayIconSettings& settings, const platform::TraySpec& spec,
                   platform::TrayCallbacks callbacks)
    : settings_(settings),
      callbacks_(std::move(callbacks)),
      icon_(spec.icon),
      tooltip_(spec.tooltip),
      menu_(spec.menu),
      menu_on_left_click_(spec.show_menu_on_left_click),
      popup_([this](const std::string& entry_id) { report_choice(entry_id); }) {}

TrayIcon::~TrayIcon() = default;

Result<std::unique_ptr<TrayIcon>> TrayIcon::create(const TrayIconSettings& settings,
                                                   const platform::TraySpec& spec,
                                                   platform::TrayCallbacks callbacks) {
    // The constructor is private, so `std::make_unique` cannot reach it and plain `new` is used.
    std::unique_ptr<TrayIcon> tray(new TrayIcon(settings, spec, std::move(callbacks)));
    SniItemHooks hooks;
    TrayIcon* self = tray.get();
    // True hides the XEmbed fallback and false shows it, creating it on first need.
    hooks.on_registered = [self](bool registered) { self->on_sni_registered(registered); };
    hooks.on_activate = [self](double x, double y) {
        platform::TrayPointerEvent event;
        event.x = x;
        event.y = y;
        // An activation is a left click, so the menu opens only when the spec asks for it; the
        // popup gets no source event.
        if (self->menu_on_left_click_)
            self->popup_.pop_up(self->menu_, nullptr);
        self->report_pointer(event);
    };
    hooks.on_context_menu = [self](double x, double y) {
        platform::TrayPointerEvent event;
        event.button = platform::MouseButton::Right;
        event.x = x;
        event.y = y;
        // The host asks for the menu where its own menu would open; ours opens at the pointer.
        self->popup_.pop_up(self->menu_, nullptr);
        self->report_pointer(event);
    };
    hooks.on_menu_choice = [self](const std::string& entry_id) { self->report_choice(entry_id); };

    // The hooks go with the item into `sni_`, so they cannot outlive the object they point at.
    auto sni = SniItem::start(
        SniItemSettings{settings.identifier, settings.title, spec.show_menu_on_left_click, settings.serial},
        std::move(hooks), tray->icon_, tray->tooltip_, tray->menu_);
    if (sni) {
        // Shown once the watcher's answer, or the news that there is none, comes in.
        tray->sni_ = std::move(sni).value();
    } else {
        tray->show_fallback(true);  // no session bus: XEmbed is the only way
    }
    return tray;
}

Status TrayIcon::set_icon(const platform::IconImage& icon) {
    // The stored copy is updated first, so an XEmbed icon created later starts with the latest
    // image.
    icon_ = icon;
    if (sni_)
        sni_->set_icon(icon_);
    if (xembed_)
        xembed_->set_image(icon_);
    return {};
}

Status TrayIcon::set_tooltip(const std::string& tooltip) {
    tooltip_ = tooltip;
    if (sni_)
        sni_->set_tooltip(tooltip_);
    if (xembed_)
        xembed_->set_tooltip(tooltip_);
    return {};
}

// Only the item gets the new menu here; the popup reads `menu_` each time it opens, so XEmbed
// clicks see it too.
Status TrayIcon::set_menu(const platform::TrayMenu& menu) {
    menu_ = menu;
    if (sni_)
        sni_->set_menu(menu_);
    return {};
}

void TrayIcon::on_sni_registered(bool registered) {
    show_fallback(!registered);
}

// Hiding never creates the XEmbed icon. Showing creates it on first use, and creation already
// makes it visible.
void TrayIcon::show_fallback(bool visible) {
    if (!visible) {
        if (xembed_)
            xembed_->set_visible(false);
        return;
    }
    if (gdk_display_get_default() == nullptr)
        return;  // no X display either: the icon cannot be shown anywhere
    if (!xembed_) {
        xembed_ =
            std::make_unique<XembedIcon>(settings_.title, icon_, tooltip_,
                                         [this](const platform::TrayPointerEvent& event,
                                                const GdkEvent* source) { on_xembed_button(event, source); });
        return;
    }
    xembed_->set_visible(true);
}

void TrayIcon::on_xembed_button(const platform::TrayPointerEvent& event, const GdkEvent* source) {
    // Only a single click's release opens the menu. For example, a right press is only reported,
    // while a right release opens the menu and is then reported. A left release opens it only when
    // `menu_on_left_click_` is set.
    const bool released =
        event.kind == platform::TrayPointerKind::Click && event.state == platform::ButtonState::Up;
    const bool opens_menu =
        released && (event.button == platform::MouseButton::Right ||
                     (event.button == platform::MouseButton::Left && menu_on_left_click_));
    if (opens_menu)
        popup_.pop_up(menu_, source);
    report_pointer(event);
}

void TrayIcon::report_pointer(const platform::TrayPointerEvent& event) {
    // The callback may remove this icon: it runs on a copy, and nothing here is touched after it.
    const auto callback = callbacks_.on_pointer;
    if (callback)
        callback(event);
}

void TrayIcon::report_choice(const std::string& entry_id) {
    // The callback is copied for the same reason as in report_pointer.
    const auto callback = callbacks_.on_menu_choice;
    if (callback)
        callback(entry_id);
}

}  // namespace zuva::gtk::tray
