/*
 * Declares the two entry points that turn tray menu clicks and tray icon pointer events into
 * application actions.
 */
#pragma once

#include <string>

#include "lib/app_types.hpp"

namespace zuva {

void handle_menu_event(const ApplicationHandle& app, const std::string& id);
void handle_tray_click(const TrayHandle& tray, const platform::TrayPointerEvent& event);

}  // namespace zuva
