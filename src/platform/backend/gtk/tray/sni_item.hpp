#pragma once
// A StatusNotifierItem of our own with its com.canonical.dbusmenu menu, on a session-bus connection
// of its own, so that closing that connection takes the item off every host at once.
//
// The item registers with org.kde.StatusNotifierWatcher whenever one appears on the bus (also
// again after the watcher restarted) and says through `on_registered` whether a watcher holds it.

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/gtk/support/glib_ptr.hpp"
#include "platform/backend/gtk/tray/menu_layout.hpp"
#include "platform/base/result.hpp"
#include "platform/core/types.hpp"

namespace zuva::gtk::tray {

inline constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
inline constexpr const char* kItemPath = "/StatusNotifierItem";
inline constexpr const char* kMenuPath = "/MenuBar";

struct SniItemSettings {
    std::string id;     // the Id property
    std::string title;  // the Title property
    bool item_is_menu = false;
    std::uint32_t serial = 1;  // tells the items of one process apart in the bus name
};

struct SniItemHooks {
    std::function<void(bool registered)> on_registered;  // a watcher took the item, or none holds it now
    std::function<void(double x, double y)> on_activate;
    std::function<void(double x, double y)> on_context_menu;
    std::function<void(const std::string& entry_id)> on_menu_choice;
};

class SniItem {
  public:
    // Connects to the session bus and puts the item and its menu on it. Needs an icon, a tooltip
    // and menu texts that passed the core's tray rules (platform/core/tray_rules.hpp).
    [[nodiscard]] static Result<std::unique_ptr<SniItem>> start(SniItemSettings settings, SniItemHooks hooks,
                                                                const platform::IconImage& icon,
                                                                const std::string& tooltip,
                                                                const platform::TrayMenu& menu);
    ~SniItem();
    SniItem(const SniItem&) = delete;
    SniItem& operator=(const SniItem&) = delete;

    void set_icon(const platform::IconImage& icon);  // emits NewIcon
    void set_tooltip(const std::string& tooltip);    // emits NewToolTip
    void set_menu(const platform::TrayMenu& menu);   // emits LayoutUpdated with a new revision

    const std::string& bus_name() const noexcept { return bus_name_; }

  private:
    SniItem(SniItemSettings settings, SniItemHooks hooks);
    Status connect();
    void register_with_watcher();
    void emit(const char* path, const char* interface, const char* signal, GVariant* parameters);
    void report_registered(bool registered);

    GVariant* item_property(const gchar* name);
    GVariant* menu_property(const gchar* name);
    void item_call(const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation);
    void menu_call(const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation);
    // The actions a menu event asks for; the caller runs them after replying.
    std::vector<std::string> take_menu_event(std::int32_t number, const gchar* event_id);
    void report_choices(const std::vector<std::string>& choices);

    static const GDBusInterfaceVTable* vtable_for_calls() noexcept;
    static void on_method_call(GDBusConnection* connection, const gchar* sender, const gchar* object_path,
                               const gchar* interface_name, const gchar* method_name, GVariant* parameters,
                               GDBusMethodInvocation* invocation, gpointer self) noexcept;
    static GVariant* on_get_property(GDBusConnection* connection, const gchar* sender,
                                     const gchar* object_path, const gchar* interface_name,
                                     const gchar* property_name, GError** error, gpointer self) noexcept;
    static void on_watcher_appeared(GDBusConnection* connection, const gchar* name, const gchar* owner,
                                    gpointer self) noexcept;
    static void on_watcher_vanished(GDBusConnection* connection, const gchar* name, gpointer self) noexcept;
    static void on_registered_reply(GObject* source, GAsyncResult* result, gpointer self) noexcept;

    SniItemSettings settings_;
    SniItemHooks hooks_;
    // False once this item is gone: a hook may remove the item while a call still has work for it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    // The item's state as its properties show it.
    std::vector<std::uint8_t> pixmap_;  // ARGB32, network byte order
    std::int32_t pixmap_width_ = 0;
    std::int32_t pixmap_height_ = 0;
    std::string tooltip_;
    MenuNumbers numbers_;
    MenuLayout layout_;

    NodeInfoPtr introspection_;
    ObjectPtr<GDBusConnection> connection_;
    std::string bus_name_;  // the well-known name we own, empty when the bus refused it
    guint item_registration_ = 0;
    guint menu_registration_ = 0;
    guint watch_ = 0;
    ObjectPtr<GCancellable> registering_;  // the registration call in flight, if any
};

}  // namespace zuva::gtk::tray
