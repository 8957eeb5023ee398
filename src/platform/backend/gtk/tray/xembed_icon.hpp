#pragma once
// The XEmbed tray icon (GtkStatusIcon), used when no StatusNotifierWatcher is on the session bus.
// GtkStatusIcon is deprecated in GTK 3 but is still the way to reach an XEmbed system tray.

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "platform/core/types.hpp"

namespace zuva::gtk::tray {

class XembedIcon {
  public:
    // A button press, double click or release over the icon, with the GDK event it came from.
    using ButtonHandler =
        std::function<void(const platform::TrayPointerEvent& event, const GdkEvent* source)>;

    // Shows the icon at once with its image (one that passed the core's check_tray_image) and tooltip. It is
    // made visible from the start: GDK trips over an icon that is hidden, or renamed, before it
    // was first embedded.
    XembedIcon(const std::string& title, const platform::IconImage& icon, const std::string& tooltip,
               ButtonHandler on_button);
    ~XembedIcon();
    XembedIcon(const XembedIcon&) = delete;
    XembedIcon& operator=(const XembedIcon&) = delete;

    // Needs an image that passed the core's check_tray_image.
    void set_image(const platform::IconImage& icon);
    void set_tooltip(const std::string& text);
    void set_visible(bool visible);

  private:
    static gboolean on_button_event(GtkStatusIcon* icon, GdkEventButton* event, gpointer self) noexcept;

    ButtonHandler on_button_;
    GtkStatusIcon* icon_ = nullptr;
};

}  // namespace zuva::gtk::tray
