/*
 * Declares the tray surface: an icon is made from TraySettings under an ApplicationHandle, looked
 * up again by id, and changed afterwards through its TrayHandle, while menus are built from
 * MenuEntry values obtained from the create_* calls and then passed to set_tray_menu.
 */
#pragma once
// The application's tray icons and their menus.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.hpp"
#include "platform/core/backend.hpp"
#include "platform/core/handles.hpp"

namespace zuva::platform {

struct TraySettings {
    TraySpec spec;  // what the icon shows
    // The menu callback receives the application handle and the chosen entry's id; the pointer
    // callback receives the tray's own handle and the pointer event.
    std::function<void(const ApplicationHandle&, const std::string& entry_id)> menu_choice_event;
    std::function<void(const TrayHandle&, const TrayPointerEvent&)> tray_pointer_event;
};
[[nodiscard]] Result<TrayHandle> create_tray_icon(const ApplicationHandle& app, TraySettings settings);
// Returns nullopt when this application has no icon with that id.
std::optional<TrayHandle> find_tray_icon(const ApplicationHandle& app, std::string_view id);
Status set_tray_icon(const TrayHandle& tray, IconImage icon);
Status set_tray_tooltip(const TrayHandle& tray, std::string tooltip);
Status set_tray_menu(const TrayHandle& tray, TrayMenu menu);
const IconImage& get_default_window_icon(const ApplicationHandle& app);
// Menu entries are values; creating one asks the backend whether it can carry it.
[[nodiscard]] Result<MenuEntry> create_menu_item(const ApplicationHandle& app, std::string id,
                                                 std::string text, bool enabled);
[[nodiscard]] Result<MenuEntry> create_check_menu_item(const ApplicationHandle& app, std::string id,
                                                       std::string text, bool enabled, bool checked);
[[nodiscard]] Result<MenuEntry> create_menu_separator(const ApplicationHandle& app);
[[nodiscard]] Result<TrayMenu> create_menu(const ApplicationHandle& app, std::vector<MenuEntry> entries);

}  // namespace zuva::platform
