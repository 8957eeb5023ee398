/*
 * Draws the tray icon through GtkStatusIcon and turns its button events into platform pointer
 * events. The constructor builds a pixbuf from the RGBA image, then sets the title and tooltip. It
 * connects press and release to one static handler, which fills in a TrayPointerEvent and calls
 * the stored handler. The destructor disconnects that handler before hiding and releasing the
 * icon, so no signal can reach a freed object. Deprecation warnings are silenced around the whole
 * file.
 */
#include "platform/backend/gtk/tray/xembed_icon.hpp"

#include <optional>
#include <utility>

#include "platform/backend/gtk/support/safe_call.hpp"

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace zuva::gtk::tray {

namespace {

// These are GDK's numbers for left, middle and right. Any other button, such as the side buttons 8
// and 9, gives nothing.
std::optional<platform::MouseButton> button_of(guint button) {
    switch (button) {
        case 1:
            return platform::MouseButton::Left;
        case 2:
            return platform::MouseButton::Middle;
        case 3:
            return platform::MouseButton::Right;
        default:
            return std::nullopt;
    }
}

GdkPixbuf* pixbuf_of(const platform::IconImage& icon) {
    // The pixels are copied into the GBytes. The pixbuf keeps its own reference to them, so
    // dropping ours is fine.
    GBytes* pixels = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    const auto width = static_cast<int>(icon.width);
    // Eight bits per channel, with alpha, make 4 bytes per pixel. A 32-pixel-wide icon therefore
    // has 128-byte rows.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, width,
                                                  static_cast<int>(icon.height), width * 4);
    g_bytes_unref(pixels);
    return pixbuf;
}

}  // namespace

XembedIcon::XembedIcon(const std::string& title, const platform::IconImage& icon, const std::string& tooltip,
                       ButtonHandler on_button)
    : on_button_(std::move(on_button)) {
    GdkPixbuf* pixbuf = pixbuf_of(icon);
    // The status icon keeps its own reference to the pixbuf, so ours is released right after.
    icon_ = gtk_status_icon_new_from_pixbuf(pixbuf);
    g_object_unref(pixbuf);
    gtk_status_icon_set_title(icon_, title.c_str());
    gtk_status_icon_set_tooltip_text(icon_, tooltip.c_str());
    // Both signals share one handler, which tells them apart by `event->type`.
    g_signal_connect(icon_, "button-press-event", G_CALLBACK(on_button_event), this);
    g_signal_connect(icon_, "button-release-event", G_CALLBACK(on_button_event), this);
}

XembedIcon::~XembedIcon() {
    g_signal_handlers_disconnect_by_data(icon_, this);
    gtk_status_icon_set_visible(icon_, FALSE);
    g_object_unref(icon_);
}

void XembedIcon::set_image(const platform::IconImage& icon) {
    GdkPixbuf* pixbuf = pixbuf_of(icon);
    gtk_status_icon_set_from_pixbuf(icon_, pixbuf);
    g_object_unref(pixbuf);
}

void XembedIcon::set_tooltip(const std::string& text) {
    gtk_status_icon_set_tooltip_text(icon_, text.c_str());
}

void XembedIcon::set_visible(bool visible) {
    gtk_status_icon_set_visible(icon_, visible ? TRUE : FALSE);
}

gboolean XembedIcon::on_button_event(GtkStatusIcon* icon, GdkEventButton* event, gpointer self) noexcept {
    (void)icon;
    const auto button = button_of(event->button);
    // FALSE leaves buttons it does not know to GTK's default handling.
    if (!button)
        return FALSE;
    platform::TrayPointerEvent pointer;
    pointer.button = *button;
    // Root coordinates are screen positions, not positions within the icon.
    pointer.x = event->x_root;
    pointer.y = event->y_root;
    switch (event->type) {
        case GDK_BUTTON_PRESS:
            pointer.kind = platform::TrayPointerKind::Click;
            pointer.state = platform::ButtonState::Down;
            break;
        case GDK_2BUTTON_PRESS:
            pointer.kind = platform::TrayPointerKind::DoubleClick;
            pointer.state = platform::ButtonState::Down;
            break;
        case GDK_BUTTON_RELEASE:
            pointer.kind = platform::TrayPointerKind::Click;
            pointer.state = platform::ButtonState::Up;
            break;
        default:
            return TRUE;  // triple clicks mean nothing here
    }
    call_safely("a tray icon click", [&] {
        // The handler may remove this icon: it is called on copies.
        const ButtonHandler handler = static_cast<XembedIcon*>(self)->on_button_;
        if (handler)
            handler(pointer, reinterpret_cast<const GdkEvent*>(event));
    });
    // Handled: GtkStatusIcon's own activate and popup-menu on press must not run as well.
    return TRUE;
}

}  // namespace zuva::gtk::tray

G_GNUC_END_IGNORE_DEPRECATIONS
