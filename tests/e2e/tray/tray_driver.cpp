// Drives the gtk tray backend for the tray's end-to-end tests. It creates one icon as the product
// does at start (gray image, the gray tooltip and menu), then takes commands on standard input, one
// per line, and reports what the icon gives back on standard output, one line each:
//
//   icon <colour>                           -> "ok icon" or "error icon <why>"
//   tooltip <text>                          -> "ok tooltip" / "error tooltip <why>"
//   menu <colour> <autostart 0|1> <start-minimised 0|1> [<pending version>]  -> "ok menu" / ...
//   remove                                  -> "ok remove"
//   end-on-quit                             -> "ok end-on-quit"; choosing "quit" then also ends
//                                              the process at once, as soon as the icon is removed
//   exit                                    -> the program ends with 0
//
//   "ready" once the icon exists, "pointer <kind> <button> <state> <x> <y>" for each pointer event,
//   "choice <entry id>" for each menu choice. Choosing "quit" also removes the icon from inside the
//   callback, as an ending program may, and then says "removed".

#include <gtk/gtk.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/backend/gtk/tray/gtk_tray.hpp"
#include "platform/core/tray_rules.hpp"

namespace {

using zuva::platform::CheckEntry;
using zuva::platform::IconImage;
using zuva::platform::PlainEntry;
using zuva::platform::SeparatorEntry;
using zuva::platform::TrayMenu;

struct Tint {
    std::uint8_t r, g, b;
};

Tint tint_of(const std::string& colour) {
    if (colour == "red")
        return {246, 70, 70};
    if (colour == "yellow")
        return {251, 203, 25};
    if (colour == "green")
        return {35, 203, 97};
    return {160, 168, 180};
}

// A 32 x 32 disc in the colour's tint on a transparent ground, its edge anti-aliased.
IconImage disc(const std::string& colour) {
    const Tint tint = tint_of(colour);
    IconImage icon;
    icon.width = 32;
    icon.height = 32;
    icon.rgba.resize(32 * 32 * 4);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const double distance = std::hypot(x + 0.5 - 16.0, y + 0.5 - 16.0);
            const double cover = std::clamp(14.0 - distance + 0.5, 0.0, 1.0);
            const auto at = static_cast<std::size_t>((y * 32 + x) * 4);
            icon.rgba[at] = tint.r;
            icon.rgba[at + 1] = tint.g;
            icon.rgba[at + 2] = tint.b;
            icon.rgba[at + 3] = static_cast<std::uint8_t>(std::lround(cover * 255.0));
        }
    }
    return icon;
}

// The product's menu for a colour, as its menu builder makes it.
TrayMenu menu_for(const std::string& colour, bool autostart, bool start_minimised,
                  const std::string& pending) {
    TrayMenu menu;
    auto& e = menu.entries;
    e.emplace_back(PlainEntry{"show", "Open ZUVA", true});
    e.emplace_back(SeparatorEntry{});
    e.emplace_back(PlainEntry{"nav:/games", "Games", true});
    e.emplace_back(PlainEntry{"nav:/marketplace", "Wagers", true});
    e.emplace_back(PlainEntry{"nav:/ffa", "FFA", true});
    e.emplace_back(PlainEntry{"nav:/leaderboard", "Ranks", true});
    e.emplace_back(PlainEntry{"nav:/clans", "Clans", true});
    e.emplace_back(PlainEntry{"nav:/settings", "Profile", true});
    e.emplace_back(PlainEntry{"nav:/wallet", "Wallet", true});
    if (colour == "yellow") {
        e.emplace_back(SeparatorEntry{});
        e.emplace_back(PlainEntry{"cancel", "Cancel open wager", true});
    }
    e.emplace_back(SeparatorEntry{});
    e.emplace_back(CheckEntry{"autostart", "Start on boot", true, autostart});
    e.emplace_back(CheckEntry{"start-min", "Start minimized to tray", true, start_minimised});
    e.emplace_back(SeparatorEntry{});
    e.emplace_back(PlainEntry{"version", "ZUVA v0.2.1", false});
    if (!pending.empty())
        e.emplace_back(
            PlainEntry{"update", "Update available (v" + pending + ") \u2014 click to install", true});
    e.emplace_back(PlainEntry{"quit", "Quit", true});
    return menu;
}

const char* kind_name(zuva::platform::TrayPointerKind kind) {
    switch (kind) {
        case zuva::platform::TrayPointerKind::Click:
            return "click";
        case zuva::platform::TrayPointerKind::DoubleClick:
            return "double-click";
        case zuva::platform::TrayPointerKind::Enter:
            return "enter";
        case zuva::platform::TrayPointerKind::Move:
            return "move";
        case zuva::platform::TrayPointerKind::Leave:
            return "leave";
    }
    return "?";
}

const char* button_name(zuva::platform::MouseButton button) {
    switch (button) {
        case zuva::platform::MouseButton::Left:
            return "left";
        case zuva::platform::MouseButton::Right:
            return "right";
        case zuva::platform::MouseButton::Middle:
            return "middle";
    }
    return "?";
}

void say(const std::string& line) {
    std::cout << line << std::endl;  // flushed: the test reads line by line
}

struct Driver {
    std::unique_ptr<zuva::platform::TrayBackend> trays;
    zuva::platform::TrayId tray = 0;
    GMainLoop* loop = nullptr;
    std::string pending_input;
    bool end_on_quit = false;

    void run_command(const std::string& line) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        zuva::Status status;
        if (command == "icon") {
            std::string colour;
            words >> colour;
            status = trays->set_tray_icon(tray, disc(colour));
        } else if (command == "tooltip") {
            // The core's rules come first, as they do in the program: the backend gets the cut text.
            std::string text = line.size() > 8 ? line.substr(8) : std::string();
            status = zuva::platform::check_tray_text(text, "the tooltip");
            if (status)
                status = trays->set_tray_tooltip(
                    tray, zuva::platform::cut_to_utf16_units(text, zuva::platform::kMaxTooltipUnits));
        } else if (command == "menu") {
            std::string colour, pending;
            int autostart = 0, start_minimised = 0;
            words >> colour >> autostart >> start_minimised >> pending;
            status =
                trays->set_tray_menu(tray, menu_for(colour, autostart != 0, start_minimised != 0, pending));
        } else if (command == "remove") {
            trays->remove_all_trays();
        } else if (command == "end-on-quit") {
            end_on_quit = true;
        } else if (command == "exit") {
            g_main_loop_quit(loop);
            return;
        } else {
            status = zuva::Error("unknown command");
        }
        say(status ? "ok " + command : "error " + command + " " + status.error().message);
    }

    static gboolean on_input(GIOChannel* channel, GIOCondition condition, gpointer self) {
        auto* driver = static_cast<Driver*>(self);
        if (condition & G_IO_IN) {
            gchar* raw = nullptr;
            gsize length = 0;
            const GIOStatus status = g_io_channel_read_line(channel, &raw, &length, nullptr, nullptr);
            if (status == G_IO_STATUS_NORMAL && raw != nullptr) {
                std::string line(raw, length);
                g_free(raw);
                while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
                driver->run_command(line);
                return TRUE;
            }
            g_free(raw);
            if (status == G_IO_STATUS_AGAIN)
                return TRUE;
        }
        g_main_loop_quit(driver->loop);  // input closed: the test is gone
        return FALSE;
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Without a display the StatusNotifierItem still works; only the XEmbed icon and pop-up need one.
    gtk_init_check(&argc, &argv);
    Driver driver;
    driver.loop = g_main_loop_new(nullptr, FALSE);
    driver.trays = zuva::gtk::make_gtk_tray_backend({"app.korvane.desktop", "ZUVA"});

    zuva::platform::TraySpec spec;
    spec.id = "zuva-tray";
    spec.icon = disc("gray");
    spec.tooltip = "ZUVA \u2014 watching for your matches";
    spec.title = "ZUVA";
    spec.menu = menu_for("gray", false, true, "");
    spec.show_menu_on_left_click = false;
    zuva::platform::TrayCallbacks callbacks;
    callbacks.on_menu_choice = [&driver](const std::string& id) {
        say("choice " + id);
        if (id == "quit") {
            driver.trays->remove_all_trays();
            say("removed");
            // Nothing of the main loop runs any more: what the icon owes the bus must be out by now.
            if (driver.end_on_quit)
                std::_Exit(0);
        }
    };
    callbacks.on_pointer = [](const zuva::platform::TrayPointerEvent& event) {
        std::ostringstream line;
        line << "pointer " << kind_name(event.kind) << " " << button_name(event.button) << " "
             << (event.state == zuva::platform::ButtonState::Up ? "up" : "down") << " " << event.x << " "
             << event.y;
        say(line.str());
    };
    auto created = driver.trays->create_tray(spec, std::move(callbacks));
    if (!created) {
        say("error create " + created.error().message);
        return 1;
    }
    driver.tray = *created;
    say("ready");

    GIOChannel* input = g_io_channel_unix_new(0);
    g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), Driver::on_input,
                   &driver);
    g_main_loop_run(driver.loop);
    driver.trays.reset();
    g_io_channel_unref(input);
    g_main_loop_unref(driver.loop);
    return 0;
}
