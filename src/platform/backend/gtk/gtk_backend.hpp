#pragma once
// The Linux desktop backend: GTK 3's main loop, WebKitGTK windows, the tray icon, libnotify, GIO and
// the XDG folders, put together behind the platform seam.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/gtk/desktop_services.hpp"
#include "platform/backend/gtk/gtk_window_backend.hpp"
#include "platform/backend/gtk/main_loop.hpp"
#include "platform/core/backend.hpp"
#include "platform/core/context.hpp"

namespace zuva::gtk {

struct GtkBackendOptions {
    std::string identifier;                               // "app.korvane.desktop"
    std::vector<std::string> arguments;                   // the program's argv, program first
    std::shared_ptr<const platform::AssetSource> assets;  // the pages of the local scheme
    std::vector<std::string> global_scripts;              // the pages' scripts, in order
    std::optional<platform::IconImage> default_window_icon;
};

class GtkBackend {
  public:
    GtkBackend(const GtkBackend&) = delete;
    GtkBackend& operator=(const GtkBackend&) = delete;
    ~GtkBackend();

    platform::Backend backend() { return platform::Backend{loop_, windows_, *trays_, desktop_}; }

  private:
    friend Result<std::unique_ptr<GtkBackend>> make_gtk_backend(GtkBackendOptions options);
    explicit GtkBackend(GtkBackendOptions options);

    GtkEventLoop loop_;
    GtkWindowBackend windows_;
    std::unique_ptr<platform::TrayBackend> trays_;
    GtkDesktopServices desktop_;
};

// Builds the backend without opening the display (see DesktopServices::connect_desktop).
[[nodiscard]] Result<std::unique_ptr<GtkBackend>> make_gtk_backend(GtkBackendOptions options);

}  // namespace zuva::gtk
