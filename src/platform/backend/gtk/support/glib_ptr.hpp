#pragma once
// Owning handles for GLib values: one reference each, released on destruction.

#include <gio/gio.h>

#include <memory>

namespace zuva::gtk {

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
struct BytesUnref {
    void operator()(GBytes* bytes) const noexcept { g_bytes_unref(bytes); }
};

template <typename T>
using ObjectPtr = std::unique_ptr<T, ObjectUnref>;
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
using NodeInfoPtr = std::unique_ptr<GDBusNodeInfo, NodeInfoUnref>;
using CharPtr = std::unique_ptr<gchar, CharFree>;
using BytesPtr = std::unique_ptr<GBytes, BytesUnref>;

// Takes a new reference, for objects that GLib hands out without one.
template <typename T>
ObjectPtr<T> ref_object(T* object) {
    return ObjectPtr<T>(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

// Takes ownership of a reference that may still be floating (GtkWidget, GInitiallyUnowned).
template <typename T>
ObjectPtr<T> sink_object(T* object) {
    return ObjectPtr<T>(object ? static_cast<T*>(g_object_ref_sink(object)) : nullptr);
}

// Takes ownership of a value that may still be floating (as g_variant_new gives it).
inline VariantPtr sink_variant(GVariant* value) {
    return VariantPtr(value ? g_variant_ref_sink(value) : nullptr);
}

}  // namespace zuva::gtk
