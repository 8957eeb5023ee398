/*
 * Looks up the main window by its label each time it is needed rather than keeping a handle, and
 * navigates its page by running a script that assigns a new location under the web origin.
 * hide_on_close keeps the window in existence when it is closed, so later look-ups still find it.
 */
#include "lib/shell/main_window.hpp"

#include "context/hosts.hpp"
#include "platform/core/windows.hpp"

namespace zuva {

std::optional<WindowHandle> main_window(const ApplicationHandle& app) {
    return platform::find_window_by_label(app, kMainWindowLabel);
}

void show_main_window(const ApplicationHandle& app) {
    auto window = main_window(app);
    if (!window)
        return;
    (void)platform::show_window(*window);
    (void)platform::unminimize_window(*window);
    (void)platform::focus_window(*window);
}

std::string navigation_script(std::string_view path) {
    // Example: "/?steam=linked" gives window.location.assign('<kWebOrigin>/?steam=linked'), and
    // "/a'b" becomes "/ab".
    std::string script = "window.location.assign('";
    script.append(context::kWebOrigin);
    for (char c : path)
        if (c != '\'')
            script.push_back(c);
    script.append("')");
    return script;
}

void navigate_main_window(const ApplicationHandle& app, std::string_view path) {
    show_main_window(app);
    // A fresh look-up: the window may have gone since it was shown.
    auto window = main_window(app);
    if (!window)
        return;
    (void)platform::run_page_script(*window, navigation_script(path));
}

void hide_on_close(const WindowHandle& window, platform::WindowEvent& event) {
    if (event.kind() != platform::WindowEventKind::CloseRequested)
        return;
    (void)platform::hide_window(window);
    // Refusing the close leaves the window in place, hidden, so look-ups by label keep finding it.
    event.refuse_close();
}

}  // namespace zuva
