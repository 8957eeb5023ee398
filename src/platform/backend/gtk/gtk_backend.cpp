/*
 * Builds the Linux backend from one event loop, the window backend, a tray backend and the desktop
 * services, giving each its share of GtkBackendOptions.
 */
#include "platform/backend/gtk/gtk_backend.hpp"

#include "platform/core/trust.hpp"

#include "platform/backend/gtk/tray/gtk_tray.hpp"

namespace zuva::gtk {

namespace {

WebOptions web_options(const GtkBackendOptions& options) {
    WebOptions web;
    web.identifier = options.identifier;
    web.assets = options.assets;
    web.global_scripts = options.global_scripts;
    web.default_window_icon = options.default_window_icon;
    web.extra_ca_file = std::string(platform::kExtraCaFile);
    return web;
}

std::unique_ptr<platform::TrayBackend> make_tray(const GtkBackendOptions& options) {
    GtkTrayOptions tray;
    tray.identifier = options.identifier;
    return make_gtk_tray_backend(tray);
}

}  // namespace

// Members are built in declaration order, so loop_ exists before windows_ and desktop_ take it by
// reference. options.arguments is moved out only in the last initializer, after web_options and
// make_tray have copied the fields they need.
GtkBackend::GtkBackend(GtkBackendOptions options)
    : windows_(web_options(options), loop_),
      trays_(make_tray(options)),
      desktop_(loop_, std::move(options.arguments)) {}

GtkBackend::~GtkBackend() = default;

Result<std::unique_ptr<GtkBackend>> make_gtk_backend(GtkBackendOptions options) {
    // Nothing here touches the display: that waits for DesktopServices::connect_desktop.
    return std::unique_ptr<GtkBackend>(new GtkBackend(std::move(options)));
}

}  // namespace zuva::gtk
