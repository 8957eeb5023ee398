#pragma once
// The tray menu as a GtkMenu, popped up at the pointer: the XEmbed icon's menu, and the menu a
// StatusNotifierItem host asks for with ContextMenu when it does not draw the dbusmenu itself.

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "platform/core/types.hpp"

namespace zuva::gtk::tray {

class PopupMenu {
  public:
    using ChoiceHandler = std::function<void(const std::string& entry_id)>;

    explicit PopupMenu(ChoiceHandler on_choice);
    ~PopupMenu();
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;

    // Builds a GtkMenu from `menu` and pops it up at the pointer, tied to the button event that
    // asked for it (may be null). The menu is built when it opens, so a menu that is open while the
    // tray's menu changes stays as the user sees it.
    void pop_up(const platform::TrayMenu& menu, const GdkEvent* trigger);

  private:
    void build(const platform::TrayMenu& menu);
    static void on_item_activate(GtkMenuItem* item, gpointer self) noexcept;

    ChoiceHandler on_choice_;
    GtkWidget* menu_ = nullptr;  // our own reference (sunk)
};

}  // namespace zuva::gtk::tray
