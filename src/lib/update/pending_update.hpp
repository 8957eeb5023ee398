#pragma once
// The update that the background check has found, for the tray's menu entry and the install.

#include <optional>
#include <string>

#include "platform/base/guarded.hpp"

namespace zuva {

// The version of an update found by the background check; never cleared once set.
extern platform::GuardedValue<std::optional<std::string>> PENDING_UPDATE_VERSION;

// The recorded version; none while nothing was found or the value is poisoned.
std::optional<std::string> pending_update_version();

}  // namespace zuva
