#pragma once
// One tray icon: its image, tooltip and menu, shown as a StatusNotifierItem while a watcher holds
// it and as an XEmbed icon while none does.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/backend/gtk/tray/popup_menu.hpp"
#include "platform/backend/gtk/tray/sni_item.hpp"
#include "platform/backend/gtk/tray/xembed_icon.hpp"
#include "platform/core/backend.hpp"

namespace zuva::gtk::tray {

struct TrayIconSettings {
    std::string identifier;  // the StatusNotifierItem's Id
    std::string title;
    std::uint32_t serial = 1;
};

class TrayIcon {
  public:
    // Puts the icon up. The core has checked the spec (image, texts, menu) and cut the tooltip.
    [[nodiscard]] static Result<std::unique_ptr<TrayIcon>> create(const TrayIconSettings& settings,
                                                                  const platform::TraySpec& spec,
                                                                  platform::TrayCallbacks callbacks);
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    [[nodiscard]] Status set_icon(const platform::IconImage& icon);
    [[nodiscard]] Status set_tooltip(const std::string& tooltip);
    [[nodiscard]] Status set_menu(const platform::TrayMenu& menu);

  private:
    TrayIcon(const TrayIconSettings& settings, const platform::TraySpec& spec,
             platform::TrayCallbacks callbacks);

    void on_sni_registered(bool registered);
    void show_fallback(bool visible);
    void on_xembed_button(const platform::TrayPointerEvent& event, const GdkEvent* source);
    void report_pointer(const platform::TrayPointerEvent& event);
    void report_choice(const std::string& entry_id);

    TrayIconSettings settings_;
    platform::TrayCallbacks callbacks_;
    platform::IconImage icon_;
    std::string tooltip_;  // already cut
    platform::TrayMenu menu_;
    bool menu_on_left_click_ = false;

    PopupMenu popup_;
    std::unique_ptr<SniItem> sni_;        // null when there is no session bus
    std::unique_ptr<XembedIcon> xembed_;  // made the first time it is needed
};

}  // namespace zuva::gtk::tray
