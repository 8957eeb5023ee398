#pragma once
// Owning handles for the GLib values the tray keeps: one reference each, released on destruction.

#include <gio/gio.h>

#include <memory>

namespace zuva::gtk::tray {

struct ObjectUnref {
    void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
struct VariantUnref {
    void operator()(GVariant* value) const noexcept { g_variant_unref(value); }
};
struct ErrorFree {
    void operator()(GError* error) const noexcept { g_error_free(error); }
};
struct NodeInfoUnref {
    void operator()(GDBusNodeInfo* info) const noexcept { g_dbus_node_info_unref(info); }
};
struct CharFree {
    void operator()(gchar* text) const noexcept { g_free(text); }
};

template <typename T>
using ObjectPtr = std::unique_ptr<T, ObjectUnref>;
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
using NodeInfoPtr = std::unique_ptr<GDBusNodeInfo, NodeInfoUnref>;
using CharPtr = std::unique_ptr<gchar, CharFree>;

// Takes ownership of a value that may still be floating (as g_variant_new gives it).
inline VariantPtr sink_variant(GVariant* value) {
    return VariantPtr(value ? g_variant_ref_sink(value) : nullptr);
}

}  // namespace zuva::gtk::tray
