#pragma once

#include <optional>
#include <string_view>

#include "lib/app_types.hpp"

namespace zuva {

inline constexpr std::string_view kMainWindowLabel = "main";

std::optional<WindowHandle> main_window(const ApplicationHandle& app);
// Show, unminimise and focus; every step runs whatever the one before returned.
void show_main_window(const ApplicationHandle& app);
// Shows the window, then has its page go to `path` under the web application's origin.
void navigate_main_window(const ApplicationHandle& app, std::string_view path);
// The navigation script for `path`: apostrophes removed, nothing else escaped.
std::string navigation_script(std::string_view path);
// The only window-event listener: a close request hides the window and is refused.
void hide_on_close(const WindowHandle& window, platform::WindowEvent& event);

}  // namespace zuva
