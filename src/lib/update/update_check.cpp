/*
 * Runs the periodic update check. Each cycle asks the updater and blocks until it answers. When
 * the found version differs from the recorded one, the cycle stores it and posts a tray refresh to
 * the main thread, so the menu gains its update entry. Failures and answers with no update end a
 * cycle without any change.
 */
#include "lib/update/update_check.hpp"

#include "lib/tray/tray_state.hpp"
#include "lib/update/pending_update.hpp"
#include "platform/core/builder.hpp"
#include "platform/core/tasks.hpp"
#include "platform/extensions/updater_extension.hpp"

namespace zuva {

namespace {

// One cycle: check, and record and refresh for a version not recorded yet.
void check_once(const ApplicationHandle& app) {
    auto updater = platform::get_updater(app);
    if (!updater)
        return;
    auto check = platform::check_for_update(std::move(updater).value());
    auto found = platform::block_on_async<Result<std::optional<platform::UpdateInfo>>>(app, std::move(check));
    // A failed check and a check that found nothing both end the cycle.
    if (!found || !*found)
        return;
    const std::string& version = (**found).version;
    {
        auto guard = PENDING_UPDATE_VERSION.lock();
        // An equal version skips the refresh, so the menu is rebuilt only when a new version
        // appears.
        if (!guard.poisoned() && guard.value() && *guard.value() == version)
            return;  // already recorded: no refresh
    }
    {
        // The write takes a fresh lock; a poisoned record is skipped, but the refresh is still
        // posted.
        auto guard = PENDING_UPDATE_VERSION.lock();
        if (!guard.poisoned())
            guard.value() = version;
    }
    (void)platform::post_to_main_thread(app, refresh_tray(app));
}

}  // namespace

void update_check_loop(ApplicationHandle app, UpdateCheckOptions options) {
    // With no cycle bound the loop never ends; with cycles set to 2 it checks twice and waits
    // twice, including after the last check.
    for (long cycle = 0; !options.cycles || cycle < *options.cycles; ++cycle) {
        check_once(app);
        if (options.sleep)
            options.sleep(options.interval);
        else
            platform::sleep_for(options.interval);
    }
}

}  // namespace zuva
