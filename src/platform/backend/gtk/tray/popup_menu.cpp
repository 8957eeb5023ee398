#include "platform/backend/gtk/tray/popup_menu.hpp"

#include <utility>
#include <variant>

#include "platform/backend/gtk/support/safe_call.hpp"

namespace zuva::gtk::tray {

namespace {

constexpr const char* kEntryIdKey = "zuva-entry-id";

void free_entry_id(gpointer id) {
    delete static_cast<std::string*>(id);
}

}  // namespace

PopupMenu::PopupMenu(ChoiceHandler on_choice) : on_choice_(std::move(on_choice)) {}

PopupMenu::~PopupMenu() {
    if (menu_ != nullptr) {
        gtk_widget_destroy(menu_);
        g_object_unref(menu_);
    }
}

void PopupMenu::build(const platform::TrayMenu& menu) {
    if (menu_ != nullptr) {
        gtk_widget_destroy(menu_);
        g_object_unref(menu_);
        menu_ = nullptr;
    }
    if (gdk_display_get_default() == nullptr)
        return;  // no display: nothing can pop up
    menu_ = GTK_WIDGET(g_object_ref_sink(gtk_menu_new()));
    for (const auto& entry : menu.entries) {
        GtkWidget* item = nullptr;
        const std::string* id = nullptr;
        bool enabled = true;
        if (const auto* plain = std::get_if<platform::PlainEntry>(&entry)) {
            item = gtk_menu_item_new_with_label(plain->text.c_str());
            id = &plain->id;
            enabled = plain->enabled;
        } else if (const auto* check = std::get_if<platform::CheckEntry>(&entry)) {
            item = gtk_check_menu_item_new_with_label(check->text.c_str());
            // Set before "activate" is connected: setting the state activates the item.
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), check->checked);
            id = &check->id;
            enabled = check->enabled;
        } else {
            item = gtk_separator_menu_item_new();
        }
        if (id != nullptr) {
            gtk_widget_set_sensitive(item, enabled);
            g_object_set_data_full(G_OBJECT(item), kEntryIdKey, new std::string(*id), free_entry_id);
            g_signal_connect(item, "activate", G_CALLBACK(on_item_activate), this);
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(menu_), item);
    }
    gtk_widget_show_all(menu_);
}

void PopupMenu::pop_up(const platform::TrayMenu& menu, const GdkEvent* trigger) {
    build(menu);
    if (menu_ == nullptr)
        return;
    if (trigger != nullptr && gdk_event_get_window(trigger) != nullptr) {
        gtk_menu_popup_at_pointer(GTK_MENU(menu_), trigger);
        return;
    }
    // A D-Bus request carries no GDK event to anchor the menu to; the older call places it at the
    // pointer without one.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_menu_popup(GTK_MENU(menu_), nullptr, nullptr, nullptr, nullptr, 0, gtk_get_current_event_time());
    G_GNUC_END_IGNORE_DEPRECATIONS
}

void PopupMenu::on_item_activate(GtkMenuItem* item, gpointer self) noexcept {
    const auto* id = static_cast<const std::string*>(g_object_get_data(G_OBJECT(item), kEntryIdKey));
    if (id == nullptr)
        return;
    call_safely("a tray menu choice", [&] {
        // The handler may remove the tray and this menu with it: work on copies from here on.
        const ChoiceHandler handler = static_cast<PopupMenu*>(self)->on_choice_;
        const std::string entry_id = *id;
        if (handler)
            handler(entry_id);
    });
}

}  // namespace zuva::gtk::tray
