#pragma once
// The framework types as the system's code names them.

#include "platform/core/handles.hpp"
#include "platform/core/types.hpp"

namespace zuva {

using platform::ApplicationHandle;
using platform::TrayHandle;
using platform::TrayMenu;
using platform::WindowHandle;

// A tray state: a colour name. Only "red", "yellow" and "green" have a look of their own.
using TrayColor = std::string;

}  // namespace zuva
