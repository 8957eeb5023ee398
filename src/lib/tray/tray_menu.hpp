#pragma once

#include "lib/app_types.hpp"

namespace zuva {

// A complete new tray menu for `color`; every entry is created before the list is assembled, and the
// first failing creation fails the build.
[[nodiscard]] Result<TrayMenu> build_tray_menu(const ApplicationHandle& app, const TrayColor& color);

}  // namespace zuva
