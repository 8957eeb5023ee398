#pragma once

#include <optional>
#include <string>

#include "lib/app_types.hpp"
#include "platform/core/guarded.hpp"

namespace zuva {

// The version of an update found by the background check; never cleared once set.
extern platform::GuardedValue<std::optional<std::string>> PENDING_UPDATE_VERSION;

std::optional<std::string> pending_update_version();

// A complete new tray menu for `color`; every entry is created before the list is assembled, and the
// first failing creation fails the build.
[[nodiscard]] Result<TrayMenu> build_tray_menu(const ApplicationHandle& app, const TrayColor& color);

}  // namespace zuva
