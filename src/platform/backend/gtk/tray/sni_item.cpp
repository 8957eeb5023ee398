/*
 * Puts a StatusNotifierItem and its dbusmenu menu on a private session-bus connection and answers
 * the calls that hosts make to it. start fills the pixmap, tooltip and first menu layout, then
 * connect opens the connection, registers both objects from one introspection document with one
 * vtable, tries to own a per-process well-known name, and watches for the watcher. Each time a
 * watcher appears, an asynchronous RegisterStatusNotifierItem call is sent; its outcome, like the
 * watcher vanishing, reaches on_registered. Incoming calls are dispatched by interface to
 * item_call or menu_call, which reply before running any hook because a hook may destroy the item.
 * The setters replace state and emit the matching change signal.
 */
#include "platform/backend/gtk/tray/sni_item.hpp"

#include <unistd.h>

#include <cstring>
#include <utility>

#include "platform/backend/gtk/support/safe_call.hpp"
#include "platform/backend/gtk/tray/pixmap.hpp"

namespace zuva::gtk::tray {

namespace {

// Both dispatchers compare against this name: a call or property read on it goes to the item
// handlers, and anything else goes to the menu handlers.
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
constexpr const char* kInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";
// Returned as the menu's Version property.
constexpr std::uint32_t kDbusmenuVersion = 3;
// RequestName flag and reply code from the bus daemon's name protocol: fail at once instead of
// waiting in the queue, and "we are now the primary owner".
constexpr guint32 kRequestNameDoNotQueue = 4;
constexpr guint32 kRequestNamePrimaryOwner = 1;

// Parsed once per item in connect, where both interfaces are looked up by name. GDBus routes only
// the methods and properties declared here, so anything that item_call, menu_call, item_property
// or menu_property answers must also appear in this document.
constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg name="parentId" type="i" direction="in"/>
      <arg name="recursionDepth" type="i" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="revision" type="u" direction="out"/>
      <arg name="layout" type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="properties" type="a(ia{sv})" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg name="id" type="i" direction="in"/>
      <arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="Event">
      <arg name="id" type="i" direction="in"/>
      <arg name="eventId" type="s" direction="in"/>
      <arg name="data" type="v" direction="in"/>
      <arg name="timestamp" type="u" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg name="events" type="a(isvu)" direction="in"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg name="id" type="i" direction="in"/>
      <arg name="needUpdate" type="b" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="updatesNeeded" type="ai" direction="out"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg name="updatedProps" type="a(ia{sv})"/>
      <arg name="removedProps" type="a(ias)"/>
    </signal>
    <signal name="LayoutUpdated"><arg name="revision" type="u"/><arg name="parent" type="i"/></signal>
    <signal name="ItemActivationRequested"><arg name="id" type="i"/><arg name="timestamp" type="u"/></signal>
  </interface>
</node>)xml";

// Hands raw to ErrorPtr, then reads its message; a null raw gives "unknown error" instead of a
// crash. Every failure path in connect sends its error through here.
std::string error_text(GError* raw) {
    ErrorPtr error(raw);
    return error ? std::string(error->message) : std::string("unknown error");
}

// The "&s" format borrows pointers into the variant, so each string is copied into out; the result
// stays valid after the caller unrefs the array, as menu_call does right away.
std::vector<std::string> strings_of(GVariant* array) {
    std::vector<std::string> out;
    GVariantIter iter;
    g_variant_iter_init(&iter, array);
    const gchar* text = nullptr;
    while (g_variant_iter_next(&iter, "&s", &text)) out.emplace_back(text);
    return out;
}

// A floating empty a(iiay). It is consumed by the "@a(iiay)" slot of the ToolTip, so the tooltip
// carries no image.
GVariant* empty_pixmaps() {
    return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

}  // namespace

SniItem::SniItem(SniItemSettings settings, SniItemHooks hooks)
    : settings_(std::move(settings)), hooks_(std::move(hooks)) {}

// Every piece of state a property read needs is filled in before connect puts the objects on the
// bus. The layout starts at revision 1, and set_menu counts up from there. If connect fails, the
// unique_ptr destroys the partial item, and the destructor undoes only the registrations that were
// already made.
Result<std::unique_ptr<SniItem>> SniItem::start(SniItemSettings settings, SniItemHooks hooks,
                                                const platform::IconImage& icon, const std::string& tooltip,
                                                const platform::TrayMenu& menu) {
    std::unique_ptr<SniItem> item(new SniItem(std::move(settings), std::move(hooks)));
    item->pixmap_ = to_argb32_network_order(icon);
    item->pixmap_width_ = static_cast<std::int32_t>(icon.width);
    item->pixmap_height_ = static_cast<std::int32_t>(icon.height);
    item->tooltip_ = tooltip;
    item->layout_ = build_menu_layout(menu, item->numbers_, 1);
    ZUVA_TRY(item->connect());
    return item;
}

// alive_ is cleared first, so a report_choices loop still running on its own copy of the flag
// stops before the next choice. Unwatching and cancelling come next, so no watcher callback or
// registration reply can reach this object afterwards.
SniItem::~SniItem() {
    *alive_ = false;
    if (watch_ != 0)
        g_bus_unwatch_name(watch_);
    if (registering_)
        g_cancellable_cancel(registering_.get());
    if (connection_) {
        // A zero id means that registration never happened, for example when connect failed part
        // way through.
        if (item_registration_ != 0)
            g_dbus_connection_unregister_object(connection_.get(), item_registration_);
        if (menu_registration_ != 0)
            g_dbus_connection_unregister_object(connection_.get(), menu_registration_);
        // Closing our own connection releases the bus name; the watcher then drops the item. The
        // messages already queued go out first, and at once: the item may be removed from inside a
        // method call whose reply is still waiting (the menu's Quit), and the program may end right
        // after, before its main loop runs again. The flush only waits for the bus to take them.
        GError* raw = nullptr;
        // A flush failure is only released, not reported, because the close follows either way.
        if (!g_dbus_connection_flush_sync(connection_.get(), nullptr, &raw))
            ErrorPtr ignored(raw);
        // The close holds its own reference to the connection until it is done.
        g_dbus_connection_close(connection_.get(), nullptr, nullptr, nullptr);
    }
}

// Opens a connection of its own from the session address instead of the shared one. Each step
// returns on failure and leaves what it set up in members for the destructor to release. Errors
// travel through raw, which each failed call fills in and error_text consumes.
Status SniItem::connect() {
    GError* raw = nullptr;
    CharPtr address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    if (!address)
        return Error("no session bus: " + error_text(raw));
    const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                         G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    // Authenticating as a client and marking the connection as a message-bus connection makes
    // GDBus perform the bus handshake, so the connection gets a unique name just as a shared bus
    // connection would.
    connection_.reset(g_dbus_connection_new_for_address_sync(address.get(), flags, nullptr, nullptr, &raw));
    if (!connection_)
        return Error("cannot connect to the session bus: " + error_text(raw));

    introspection_.reset(g_dbus_node_info_new_for_xml(kIntrospection, &raw));
    if (!introspection_)
        return Error("bad tray interface description: " + error_text(raw));
    GDBusInterfaceInfo* item_info = g_dbus_node_info_lookup_interface(introspection_.get(), kItemInterface);
    GDBusInterfaceInfo* menu_info = g_dbus_node_info_lookup_interface(introspection_.get(), kMenuInterface);
    // Both objects share the vtable and this; the callbacks tell them apart by interface name. No
    // free function is passed, because the destructor unregisters both objects before the item
    // goes away.
    item_registration_ = g_dbus_connection_register_object(connection_.get(), kItemPath, item_info,
                                                           vtable_for_calls(), this, nullptr, &raw);
    if (item_registration_ == 0)
        return Error("cannot put the tray item on the bus: " + error_text(raw));
    menu_registration_ = g_dbus_connection_register_object(connection_.get(), kMenuPath, menu_info,
                                                           vtable_for_calls(), this, nullptr, &raw);
    if (menu_registration_ == 0)
        return Error("cannot put the tray menu on the bus: " + error_text(raw));

    // The well-known name hosts expect; without it the watcher is given our object path and takes
    // our unique name from the call.
    const std::string name =
        "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(settings_.serial);
    // With the do-not-queue flag, a name that is already owned returns a non-primary answer at
    // once. bus_name_ then stays empty, and register_with_watcher sends the object path instead. A
    // failed call is only released and does not stop start.
    VariantPtr reply(g_dbus_connection_call_sync(
        connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", name.c_str(), kRequestNameDoNotQueue), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &raw));
    if (reply) {
        guint32 answer = 0;
        g_variant_get(reply.get(), "(u)", &answer);
        if (answer == kRequestNamePrimaryOwner)
            bus_name_ = name;
    } else {
        ErrorPtr ignored(raw);
    }

    // GDBus runs exactly one of the two handlers once the name's current state is known, so
    // registration starts from here if a watcher is already present. No free function is passed,
    // because the destructor unwatches.
    watch_ = g_bus_watch_name_on_connection(connection_.get(), kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                            on_watcher_appeared, on_watcher_vanished, this, nullptr);
    return {};
}

// Any request still in flight is cancelled, so only the newest reply counts; the cancelled call's
// callback sees CANCELLED and returns without touching the item.
void SniItem::register_with_watcher() {
    if (registering_)
        g_cancellable_cancel(registering_.get());
    registering_.reset(g_cancellable_new());
    const std::string service = bus_name_.empty() ? std::string(kItemPath) : bus_name_;
    g_dbus_connection_call(connection_.get(), kWatcherName, "/StatusNotifierWatcher", kWatcherName,
                           "RegisterStatusNotifierItem", g_variant_new("(s)", service.c_str()), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, registering_.get(), on_registered_reply, this);
}

// The hook is copied before it is called, because it may destroy this item and hooks_ with it.
void SniItem::report_registered(bool registered) {
    call_safely("the tray's registration news", [&] {
        const auto hook = hooks_.on_registered;
        if (hook)
            hook(registered);
    });
}

// A null destination broadcasts the signal to every listener. A floating parameters variant is
// consumed, and null suits signals that carry no arguments.
void SniItem::emit(const char* path, const char* interface, const char* signal, GVariant* parameters) {
    g_dbus_connection_emit_signal(connection_.get(), nullptr, path, interface, signal, parameters, nullptr);
}

// Hosts re-read IconPixmap after NewIcon, so the bytes and both dimensions are replaced together
// before the signal goes out.
void SniItem::set_icon(const platform::IconImage& icon) {
    pixmap_ = to_argb32_network_order(icon);
    pixmap_width_ = static_cast<std::int32_t>(icon.width);
    pixmap_height_ = static_cast<std::int32_t>(icon.height);
    emit(kItemPath, kItemInterface, "NewIcon", nullptr);
}

void SniItem::set_tooltip(const std::string& tooltip) {
    tooltip_ = tooltip;
    emit(kItemPath, kItemInterface, "NewToolTip", nullptr);
}

// For example, revision 1 becomes 2. Parent 0 in LayoutUpdated tells hosts that everything under
// the root may have changed. Reusing numbers_ gives unchanged entries their old numbers back.
void SniItem::set_menu(const platform::TrayMenu& menu) {
    layout_ = build_menu_layout(menu, numbers_, layout_.revision + 1);
    emit(kMenuPath, kMenuInterface, "LayoutUpdated", g_variant_new("(ui)", layout_.revision, 0));
}

// Each branch returns a new floating variant for on_get_property to hand to GDBus. Null, for a
// name not listed here, makes the caller report an unknown property.
GVariant* SniItem::item_property(const gchar* name) {
    if (std::strcmp(name, "Category") == 0)
        return g_variant_new_string("ApplicationStatus");
    if (std::strcmp(name, "Id") == 0)
        return g_variant_new_string(settings_.id.c_str());
    if (std::strcmp(name, "Title") == 0)
        return g_variant_new_string(settings_.title.c_str());
    if (std::strcmp(name, "Status") == 0)
        return g_variant_new_string("Active");
    if (std::strcmp(name, "WindowId") == 0)
        return g_variant_new_int32(0);
    if (std::strcmp(name, "IconName") == 0)
        return g_variant_new_string("");
    if (std::strcmp(name, "IconPixmap") == 0) {
        // The byte array has element size 1 and runs to pixmap_.size(); a 22 by 22 icon, for
        // example, gives 1936 bytes. The array holds exactly one pixmap.
        GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pixmap_.data(), pixmap_.size(), 1);
        GVariant* pixmap = g_variant_new("(ii@ay)", pixmap_width_, pixmap_height_, bytes);
        return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), &pixmap, 1);
    }
    // The ToolTip fields are icon name, pixmaps, title and description; only the title carries
    // tooltip_.
    if (std::strcmp(name, "ToolTip") == 0)
        return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), tooltip_.c_str(), "");
    if (std::strcmp(name, "ItemIsMenu") == 0)
        return g_variant_new_boolean(settings_.item_is_menu);
    if (std::strcmp(name, "Menu") == 0)
        return g_variant_new_object_path(kMenuPath);
    return nullptr;
}

GVariant* SniItem::menu_property(const gchar* name) {
    if (std::strcmp(name, "Version") == 0)
        return g_variant_new_uint32(kDbusmenuVersion);
    if (std::strcmp(name, "TextDirection") == 0)
        return g_variant_new_string("ltr");
    if (std::strcmp(name, "Status") == 0)
        return g_variant_new_string("normal");
    if (std::strcmp(name, "IconThemePath") == 0)
        return g_variant_new_strv(nullptr, 0);
    return nullptr;
}

// Every method, including SecondaryActivate and Scroll, is answered first with no return value, so
// the caller has its reply before a hook can destroy the item. The hook is copied out of hooks_
// before the coordinates are read. The gint32 x and y then convert to the hook's double arguments.
void SniItem::item_call(const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation) {
    g_dbus_method_invocation_return_value(invocation, nullptr);
    std::function<void(double, double)> hook;
    if (std::strcmp(method, "Activate") == 0)
        hook = hooks_.on_activate;
    else if (std::strcmp(method, "ContextMenu") == 0)
        hook = hooks_.on_context_menu;
    // SecondaryActivate and Scroll mean nothing to this icon.
    if (!hook)
        return;
    gint32 x = 0;
    gint32 y = 0;
    g_variant_get(parameters, "(ii)", &x, &y);
    // The hook may remove this item: it runs last, on a copy.
    hook(x, y);
}

// Only "clicked" produces a choice; any other event id, such as "opened", yields nothing. A check
// entry reports its entry_id like a plain one, and any toggling is left to the hook.
std::vector<std::string> SniItem::take_menu_event(std::int32_t number, const gchar* event_id) {
    if (std::strcmp(event_id, "clicked") != 0)
        return {};
    const MenuNode* node = find_node(layout_, number);
    // A disabled entry (the version line) never makes a choice, whatever a host sends.
    if (node == nullptr || node->kind == MenuNodeKind::Separator || !node->enabled)
        return {};
    return {node->entry_id};
}

void SniItem::report_choices(const std::vector<std::string>& choices) {
    // A choice may remove this item ("quit" takes the tray down): the hook and the flag are copies,
    // and once the item is gone the rest of the batch is dropped.
    const auto hook = hooks_.on_menu_choice;
    const std::shared_ptr<bool> alive = alive_;
    // For example, with the choices a then b, where a removes the item, the flag is false by the
    // time b comes up, so b is never reported.
    for (const auto& choice : choices) {
        if (!*alive || !hook)
            return;
        hook(choice);
    }
}

// Answers the dbusmenu methods from layout_ alone. Number 0 always names the root, and any other
// number must be found by find_node. Event and EventGroup reply first and report choices only
// after that.
void SniItem::menu_call(const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation) {
    if (std::strcmp(method, "GetLayout") == 0) {
        gint32 parent = 0;
        gint32 depth = 0;
        // get_child_value returns a new reference, which is released once the names are copied
        // out. A null layout means parent names no item and becomes InvalidArgs; otherwise the "@"
        // slot consumes the floating layout.
        GVariant* names_variant = g_variant_get_child_value(parameters, 2);
        g_variant_get_child(parameters, 0, "i", &parent);
        g_variant_get_child(parameters, 1, "i", &depth);
        const auto names = strings_of(names_variant);
        g_variant_unref(names_variant);
        GVariant* layout = layout_variant(layout_, parent, depth, names);
        if (layout == nullptr) {
            g_dbus_method_invocation_return_dbus_error(invocation, kInvalidArgs, "no such menu item");
            return;
        }
        g_dbus_method_invocation_return_value(invocation,
                                              g_variant_new("(u@(ia{sv}av))", layout_.revision, layout));
        return;
    }
    // Unknown ids are left out of the answer rather than raising an error. The root is answered
    // with a null node. For example, the ids [0, 7, 99] with 99 unknown give two entries.
    if (std::strcmp(method, "GetGroupProperties") == 0) {
        GVariant* ids = g_variant_get_child_value(parameters, 0);
        GVariant* names_variant = g_variant_get_child_value(parameters, 1);
        const auto names = strings_of(names_variant);
        GVariantBuilder out;
        g_variant_builder_init(&out, G_VARIANT_TYPE("a(ia{sv})"));
        GVariantIter iter;
        g_variant_iter_init(&iter, ids);
        gint32 number = 0;
        while (g_variant_iter_next(&iter, "i", &number)) {
            const MenuNode* node = find_node(layout_, number);
            if (number == 0 || node != nullptr)
                g_variant_builder_add(&out, "(i@a{sv})", number, node_properties(node, names));
        }
        g_variant_unref(ids);
        g_variant_unref(names_variant);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &out));
        return;
    }
    // The properties are built filtered down to the one requested name, and then that name is
    // looked up. An unknown item and an unknown property both end in InvalidArgs. lookup_value
    // returns a new reference, which is released after "(v)" has wrapped it.
    if (std::strcmp(method, "GetProperty") == 0) {
        gint32 number = 0;
        const gchar* name = nullptr;
        g_variant_get(parameters, "(i&s)", &number, &name);
        const MenuNode* node = find_node(layout_, number);
        VariantPtr properties;
        if (number == 0 || node != nullptr)
            properties = sink_variant(node_properties(node, {name}));
        GVariant* value = properties ? g_variant_lookup_value(properties.get(), name, nullptr) : nullptr;
        if (value == nullptr) {
            g_dbus_method_invocation_return_dbus_error(invocation, kInvalidArgs,
                                                       "no such menu item property");
            return;
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
        g_variant_unref(value);
        return;
    }
    // Data and timestamp are not read. An unknown non-root number is rejected before
    // take_menu_event, and the reply goes out before the choices run.
    if (std::strcmp(method, "Event") == 0) {
        gint32 number = 0;
        const gchar* event_id = nullptr;
        g_variant_get_child(parameters, 0, "i", &number);
        g_variant_get_child(parameters, 1, "&s", &event_id);
        if (number != 0 && find_node(layout_, number) == nullptr) {
            g_dbus_method_invocation_return_dbus_error(invocation, kInvalidArgs, "no such menu item");
            return;
        }
        const auto choices = take_menu_event(number, event_id);
        g_dbus_method_invocation_return_value(invocation, nullptr);
        report_choices(choices);
        return;
    }
    // Each "v" read by the iterator is a new reference, released at once because only the number
    // and event id matter. Unknown numbers go into idErrors; every other event adds its choices in
    // arrival order, all reported after the single reply.
    if (std::strcmp(method, "EventGroup") == 0) {
        GVariant* events = g_variant_get_child_value(parameters, 0);
        GVariantBuilder errors;
        g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
        std::vector<std::string> choices;
        GVariantIter iter;
        g_variant_iter_init(&iter, events);
        gint32 number = 0;
        const gchar* event_id = nullptr;
        GVariant* data = nullptr;
        guint32 timestamp = 0;
        while (g_variant_iter_next(&iter, "(i&svu)", &number, &event_id, &data, &timestamp)) {
            g_variant_unref(data);
            if (number != 0 && find_node(layout_, number) == nullptr) {
                g_variant_builder_add(&errors, "i", number);
                continue;
            }
            for (auto& choice : take_menu_event(number, event_id)) choices.push_back(std::move(choice));
        }
        g_variant_unref(events);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(ai)", &errors));
        report_choices(choices);
        return;
    }
    if (std::strcmp(method, "AboutToShow") == 0) {
        // The layout is always complete: nothing to fetch before the menu opens.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
        return;
    }
    // updatesNeeded is always empty, since the layout is never stale; only unknown non-root ids
    // are listed as errors.
    if (std::strcmp(method, "AboutToShowGroup") == 0) {
        GVariant* ids = g_variant_get_child_value(parameters, 0);
        GVariantBuilder updates;
        GVariantBuilder errors;
        g_variant_builder_init(&updates, G_VARIANT_TYPE("ai"));
        g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
        GVariantIter iter;
        g_variant_iter_init(&iter, ids);
        gint32 number = 0;
        while (g_variant_iter_next(&iter, "i", &number)) {
            if (number != 0 && find_node(layout_, number) == nullptr)
                g_variant_builder_add(&errors, "i", number);
        }
        g_variant_unref(ids);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(aiai)", &updates, &errors));
        return;
    }
    // Reached by a method name that menu_call does not handle, including one that item_call's
    // interface would have named.
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                               "no such method");
}

// call_safely keeps C++ exceptions out of GDBus's C frames. An exception is reported on standard
// error instead of propagating.
void SniItem::on_method_call(GDBusConnection* connection, const gchar* sender, const gchar* object_path,
                             const gchar* interface_name, const gchar* method_name, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer self) noexcept {
    (void)connection;
    (void)sender;
    (void)object_path;
    call_safely("a tray icon call", [&] {
        auto* item = static_cast<SniItem*>(self);
        if (std::strcmp(interface_name, kItemInterface) == 0)
            item->item_call(method_name, parameters, invocation);
        else
            item->menu_call(method_name, parameters, invocation);
    });
}

// The value stays null when the name is unknown or when the handler threw; both cases become
// UnknownProperty. A non-null value goes back to GDBus, which answers the read with it.
GVariant* SniItem::on_get_property(GDBusConnection* connection, const gchar* sender, const gchar* object_path,
                                   const gchar* interface_name, const gchar* property_name, GError** error,
                                   gpointer self) noexcept {
    (void)connection;
    (void)sender;
    (void)object_path;
    GVariant* value = nullptr;
    call_safely("a tray property read", [&] {
        auto* item = static_cast<SniItem*>(self);
        value = std::strcmp(interface_name, kItemInterface) == 0 ? item->item_property(property_name)
                                                                 : item->menu_property(property_name);
    });
    if (value == nullptr)
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no such property: %s",
                    property_name);
    return value;
}

// This also runs for a watcher that is already present when watching starts.
void SniItem::on_watcher_appeared(GDBusConnection* connection, const gchar* name, const gchar* owner,
                                  gpointer self) noexcept {
    (void)connection;
    (void)name;
    (void)owner;
    // Also after a restart of the watcher: it knows nothing of us until we register again.
    call_safely("the tray's registration", [&] { static_cast<SniItem*>(self)->register_with_watcher(); });
}

// A pending registration is cancelled, so its late reply is dropped, and the loss is reported. A
// watcher that appears later triggers a new registration through on_watcher_appeared.
void SniItem::on_watcher_vanished(GDBusConnection* connection, const gchar* name, gpointer self) noexcept {
    (void)connection;
    (void)name;
    call_safely("the tray watcher's departure", [&] {
        auto* item = static_cast<SniItem*>(self);
        if (item->registering_) {
            g_cancellable_cancel(item->registering_.get());
            item->registering_.reset();
        }
        item->report_registered(false);
    });
}

// The reply and error are owned before anything else, so both are freed on every path. The
// CANCELLED check comes before self is touched, because self may already be destroyed. Any other
// error, or a failed call, reports false; a non-null reply reports true.
void SniItem::on_registered_reply(GObject* source, GAsyncResult* result, gpointer self) noexcept {
    GError* raw = nullptr;
    VariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw));
    ErrorPtr error(raw);
    // A cancelled call belongs to an item that is gone or to a watcher that was replaced.
    if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
        return;
    call_safely("the tray watcher's answer", [&] {
        auto* item = static_cast<SniItem*>(self);
        item->registering_.reset();
        item->report_registered(reply != nullptr);
    });
}

// One static table serves both objects. The set-property slot is null because every declared
// property is read-only, and {} fills the padding.
const GDBusInterfaceVTable* SniItem::vtable_for_calls() noexcept {
    static const GDBusInterfaceVTable vtable = {on_method_call, on_get_property, nullptr, {}};
    return &vtable;
}

}  // namespace zuva::gtk::tray
