/*
 * Carries out the update chosen from the tray: it checks again for an update, announces the
 * version in a notification, then downloads and installs it and restarts the app. A missing
 * updater, a failed check or an absent update ends the task with a notification. A failed install
 * tells the user and opens the maker's site.
 */
#include "lib/update/update_task.hpp"

#include "context/hosts.hpp"
#include "lib/shell/navigation.hpp"
#include "platform/core/builder.hpp"
#include "platform/core/system.hpp"
#include "platform/extensions/updater_extension.hpp"

namespace zuva {

void run_update(ApplicationHandle app) {
    auto fetch_failed = [&] {
        (void)platform::show_notification(app,
                                          {"ZUVA", "Couldn't fetch the update. Please try again later."});
    };
    auto updater = platform::get_updater(app);
    if (!updater) {
        fetch_failed();
        return;
    }
    // The task already runs on the asynchronous run time, so the check is awaited in place.
    auto found = platform::check_for_update(std::move(updater).value())();
    if (!found || !*found) {
        fetch_failed();
        return;
    }
    const platform::UpdateInfo update = std::move(**found);
    (void)platform::show_notification(app,
                                      {"ZUVA \u2014 updating", "Downloading v" + update.version + "\u2026"});
    // The progress and completion callbacks do nothing; only the final result is used.
    auto installed = platform::fetch_and_install_update(
        app, update, [](std::size_t, std::optional<std::uint64_t>) {}, [] {});
    // On success the application is restarted.
    if (installed) {
        platform::restart_app(app);
    }
    (void)platform::show_notification(
        app, {"ZUVA \u2014 update failed", "Couldn't install the update. Opening the download page."});
    open_external(app, std::string(context::kMakerOrigin) + "/");
}

}  // namespace zuva
