#pragma once

#include "lib/app_types.hpp"

namespace zuva::platform {
class CommandCall;  // platform/core/command_call.hpp
}

namespace zuva {

// The command handler for page calls that are not an extension's: "set_tray_state" only.
bool command_dispatcher(platform::CommandCall& call);

}  // namespace zuva
