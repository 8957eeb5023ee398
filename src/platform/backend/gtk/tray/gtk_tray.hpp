#pragma once
// The tray icon on a Linux desktop: a StatusNotifierItem over D-Bus with a com.canonical.dbusmenu
// menu when a StatusNotifierWatcher is on the session bus, otherwise an XEmbed icon (GtkStatusIcon).
// Every method runs on the GTK main thread, and so do the callbacks it makes.

#include <memory>
#include <string>

#include "platform/core/backend.hpp"

namespace zuva::gtk {

struct GtkTrayOptions {
    std::string identifier;  // "app.korvane.desktop": the StatusNotifierItem's Id
    std::string title = "ZUVA";
};

// Needs gtk_init() to have run; the backend uses the default GLib main context.
std::unique_ptr<platform::TrayBackend> make_gtk_tray_backend(const GtkTrayOptions& options);

}  // namespace zuva::gtk
