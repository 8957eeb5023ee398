/*
 * Builds the tray's context menu for a given status colour. Every item is created first, in a
 * fixed order, and ZUVA_TRY returns the first creation error; only then are the entries arranged,
 * so a failure never yields a half-filled menu. The check items read the autostart and
 * start-minimized settings at build time. The update entry appears only while a pending version is
 * recorded, so callers rebuild the menu to reflect changes.
 */
#include "lib/tray/tray_menu.hpp"

#include "lib/shell/start_minimized.hpp"
#include "lib/update/pending_update.hpp"
#include "platform/core/system.hpp"
#include "platform/core/tray.hpp"

namespace zuva {

Result<TrayMenu> build_tray_menu(const ApplicationHandle& app, const TrayColor& color) {
    using platform::MenuEntry;
    // Items default to enabled; only the version line passes false.
    auto plain = [&](std::string id, std::string text, bool enabled = true) {
        return platform::create_menu_item(app, std::move(id), std::move(text), enabled);
    };
    // Steps 1 to 6: create everything; the first failure ends the build.
    const std::pair<const char*, const char*> kPlain[] = {
        {"show", "Open ZUVA"},        {"nav:/games", "Games"},       {"nav:/marketplace", "Wagers"},
        {"nav:/ffa", "FFA"},          {"nav:/leaderboard", "Ranks"}, {"nav:/clans", "Clans"},
        {"nav:/settings", "Profile"}, {"nav:/wallet", "Wallet"},     {"cancel", "Cancel open wager"},
    };
    std::vector<MenuEntry> made;
    for (const auto& [id, text] : kPlain) {
        auto entry = plain(id, text);
        ZUVA_TRY(entry);
        made.push_back(std::move(entry).value());
    }
    // An unreadable autostart state shows as unchecked.
    const bool boot = platform::autostart_is_enabled(app).value_or(false);
    auto autostart = platform::create_check_menu_item(app, "autostart", "Start on boot", true, boot);
    ZUVA_TRY(autostart);
    auto start_min = platform::create_check_menu_item(app, "start-min", "Start minimized to tray", true,
                                                      is_start_minimized(app));
    ZUVA_TRY(start_min);
    auto quit = plain("quit", "Quit");
    ZUVA_TRY(quit);
    auto version = plain("version", "ZUVA v" + platform::get_package_version(app), false);
    ZUVA_TRY(version);
    std::optional<MenuEntry> update;
    if (auto pending = pending_update_version()) {
        auto entry = plain("update", "Update available (v" + *pending + ") \u2014 click to install");
        ZUVA_TRY(entry);
        update = std::move(entry).value();
    }
    std::vector<MenuEntry> separators;
    // Four separators, one per gap in the layout below; the separator before the cancel entry is
    // created even when it goes unused, so the indices stay fixed.
    for (int i = 0; i < 4; ++i) {
        auto separator = platform::create_menu_separator(app);
        ZUVA_TRY(separator);
        separators.push_back(std::move(separator).value());
    }

    // Step 7: assemble in menu order.
    std::vector<MenuEntry> entries;
    entries.push_back(made[0]);  // show
    entries.push_back(separators[0]);
    // Indices 1 to 7 of kPlain are the navigation entries; index 8, the cancel entry, is placed
    // separately.
    for (std::size_t i = 1; i <= 7; ++i) entries.push_back(made[i]);  // the seven sections
    // The cancel entry appears only for the yellow colour, whose tooltip announces a pending open
    // wager.
    if (color == "yellow") {
        entries.push_back(separators[1]);
        entries.push_back(made[8]);  // cancel
    }
    entries.push_back(separators[2]);
    entries.push_back(std::move(autostart).value());
    entries.push_back(std::move(start_min).value());
    entries.push_back(separators[3]);
    entries.push_back(std::move(version).value());
    if (update)
        entries.push_back(std::move(*update));
    entries.push_back(std::move(quit).value());
    return platform::create_menu(app, std::move(entries));
}

}  // namespace zuva
