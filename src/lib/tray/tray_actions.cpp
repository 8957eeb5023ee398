/*
 * Dispatches tray input: menu clicks arrive as string identifiers and are routed to window, exit,
 * update and setting actions, while a left-button release on the icon opens the main window. The
 * two setting toggles reapply the tray state with the recorded colour afterwards, so that a
 * freshly built menu shows check marks that match the new settings. Identifiers starting with
 * "nav:" carry the route to open after that prefix.
 */
#include "lib/tray/tray_actions.hpp"

#include "lib/shell/main_window.hpp"
#include "lib/shell/start_minimized.hpp"
#include "lib/tray/tray_state.hpp"
#include "lib/update/update_task.hpp"
#include "platform/core/builder.hpp"
#include "platform/core/system.hpp"
#include "platform/core/tasks.hpp"

namespace zuva {

void handle_menu_event(const ApplicationHandle& app, const std::string& id) {
    if (id == "show") {
        show_main_window(app);
    } else if (id == "quit") {
        platform::request_exit(app, 0);
    } else if (id == "cancel") {
        navigate_main_window(app, "/my-wagers");
    } else if (id == "update") {
        // The update runs as an asynchronous task so that the menu handler returns at once; the
        // lambda captures the handle by copy, so the task does not depend on this call's
        // arguments.
        platform::spawn_async_task(app, [app] { run_update(app); });
    } else if (id == "autostart") {
        auto enabled = platform::autostart_is_enabled(app);
        // An unreadable autostart state (an empty result) counts as disabled, so the click tries
        // to enable it.
        if (enabled && *enabled)
            (void)platform::autostart_disable(app);
        else
            (void)platform::autostart_enable(app);
        // Rebuilding the menu with the unchanged colour refreshes the check mark, because the menu
        // builder reads the autostart setting again.
        apply_tray_state(app, current_tray_color());
    } else if (id == "start-min") {
        toggle_start_minimized(app);
        apply_tray_state(app, current_tray_color());
    } else if (id.starts_with("nav:")) {
        // For "nav:/games" the substring from index 4 is "/games".
        navigate_main_window(app, std::string_view(id).substr(4));
    }
}

void handle_tray_click(const TrayHandle& tray, const platform::TrayPointerEvent& event) {
    // Only a release of the left button opens the window; presses and other buttons are ignored.
    if (event.kind == platform::TrayPointerKind::Click && event.button == platform::MouseButton::Left &&
        event.state == platform::ButtonState::Up)
        show_main_window(tray.app());
}

}  // namespace zuva
