/*
 * Runs as the setup hook and builds what the running program shows. A token made at each start
 * goes into both the user agent and the status poll. The main window is created always and is
 * hidden when the start-minimised file says so. Then come the tray icon with its menu, two
 * detached threads, the deep-link listener and a greeting. A failing window or tray returns its
 * error through ZUVA_TRY. A thread that cannot start raises a failure report. The user agent is
 * built from the token before the token is moved into the poll thread, so that order must hold.
 */
#include "lib/shell/setup.hpp"

#include "context/hosts.hpp"
#include "context/tables/icons.hpp"
#include "lib/shell/deep_links.hpp"
#include "lib/shell/main_window.hpp"
#include "lib/shell/navigation.hpp"
#include "lib/shell/start_minimized.hpp"
#include "lib/shell/user_agent.hpp"
#include "lib/tray/status_poll.hpp"
#include "lib/tray/tray_actions.hpp"
#include "lib/tray/tray_menu.hpp"
#include "lib/tray/tray_state.hpp"
#include "lib/update/update_check.hpp"
#include "platform/core/builder.hpp"
#include "platform/core/events.hpp"
#include "platform/core/system.hpp"
#include "platform/core/tasks.hpp"
#include "platform/core/tray.hpp"
#include "platform/core/windows.hpp"

namespace zuva {

namespace {

// Declared noreturn, so the callers go on as though the thread had started, with no branch of
// their own for failure.
[[noreturn]] void thread_start_refused(const ApplicationHandle& app, const Error& error) {
    platform::raise_failure_report(platform::backend_of(app).desktop,
                                   "failed to spawn thread: " + error.message);
}

}  // namespace

Status setup_app(ApplicationHandle app) {
    // 1-3: the token, the start-minimised flag and the user agent.
    std::string token = make_desktop_token();
    // Read before the window exists, because it decides settings.visible.
    const bool start_minimized = is_start_minimized(app);
    std::string user_agent = desktop_user_agent(token);

    // 4: the main window, loading at once whether it is shown or not.
    auto url = url::parse_url(std::string(context::kWebOrigin) + "/");
    // The origin is a constant; a parse failure raises a report instead of returning an error.
    if (!url)
        platform::raise_failure_report(platform::backend_of(app).desktop,
                                       "the web application's URL does not parse");
    platform::WindowSettings settings;
    settings.label = std::string(kMainWindowLabel);
    settings.url = std::move(url).value();
    settings.title = "ZUVA";
    settings.inner_width = 1200;
    settings.inner_height = 820;
    settings.min_inner_width = 380;
    settings.min_inner_height = 600;
    // A hidden window is still created and its page loads; it stays hidden until show_main_window
    // runs.
    settings.visible = !start_minimized;
    settings.user_agent = user_agent;
    // The handler captures the application handle by value; returning false cancels the navigation
    // and leaves the target with the system handler.
    settings.navigation_handler = [app](const url::ParsedUrl& target) {
        return navigation_filter(app, target);
    };
    ZUVA_TRY(platform::open_web_window(app, std::move(settings)));

    // 5-7: the tray menu, its image and the icon.
    auto menu = build_tray_menu(app, "gray");
    // Returns the menu's error from setup when the menu could not be built.
    ZUVA_TRY(menu);
    auto image = image::decode_png_image(context::tray_icon_png(context::TrayTint::Gray));
    platform::TraySettings tray;
    tray.spec.id = std::string(kTrayId);
    // A tray image that does not decode falls back to the default window icon instead of failing
    // setup.
    tray.spec.icon = image ? std::move(image).value() : platform::get_default_window_icon(app);
    tray.spec.tooltip = "ZUVA \u2014 watching for your matches";
    tray.spec.title = "ZUVA";
    tray.spec.menu = std::move(menu).value();
    // A left click goes to handle_tray_click instead of opening the menu.
    tray.spec.show_menu_on_left_click = false;
    tray.menu_choice_event = [](const ApplicationHandle& owner, const std::string& id) {
        handle_menu_event(owner, id);
    };
    tray.tray_pointer_event = [](const TrayHandle& icon, const platform::TrayPointerEvent& event) {
        handle_tray_click(icon, event);
    };
    ZUVA_TRY(platform::create_tray_icon(app, std::move(tray)));

    // 8-9: the status poll first, then the update check; both detached, never joined.
    auto poll = platform::spawn_app_thread(
        app, std::nullopt, std::nullopt,
        [app, token = std::move(token)]() mutable { poll_tray_status(app, std::move(token)); });
    // The poll thread has already taken the token; a refused start ends here through the failure
    // report.
    if (!poll)
        thread_start_refused(app, poll.error());
    auto check =
        platform::spawn_app_thread(app, std::nullopt, std::nullopt, [app] { update_check_loop(app); });
    if (!check)
        thread_start_refused(app, check.error());

    // 10: deep links that pages announce.
    (void)platform::listen_event(app, "deep-link://new-url",
                                 [app](const std::string& payload) { on_deep_link_event(app, payload); });

    // 11: the greeting; silent, and a failure does not matter.
    (void)platform::show_notification(
        app, {"ZUVA is live \U0001F3AE",
              "Tray app running \u2014 you'll get pinged (with sound) when a match kicks off."});
    // The listener and the notification results are ignored, so setup succeeds once the threads
    // are running.
    return {};
}

}  // namespace zuva
