/*
 * Takes only "set_tray_state" from page calls, applies its "state" argument to the tray and
 * resolves the call with null; any other name returns false.
 */
#include "lib/tray/page_command.hpp"

#include "lib/tray/tray_state.hpp"
#include "platform/core/command_call.hpp"

namespace zuva {

bool command_dispatcher(platform::CommandCall& call) {
    if (call.name() != "set_tray_state")
        return false;
    auto state = platform::invoke_command_arg(call, "state");
    if (!state) {
        // A missing or unusable "state" argument rejects the call with the argument's error; true
        // still reports the call as taken.
        platform::reject_command_call(call, state.error().message);
        return true;
    }
    apply_tray_state(call.app(), *state);
    platform::resolve_command_call(call, nullptr);
    return true;
}

}  // namespace zuva
