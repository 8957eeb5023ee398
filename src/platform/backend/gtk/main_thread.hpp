#pragma once
// Every GTK and WebKit object belongs to the main thread: the one that runs the loop on GLib's
// default context. Debug builds check it where the backend touches them.

#include <glib.h>

#include <cassert>

namespace zuva::gtk {

inline bool on_gtk_main_thread() noexcept {
    return g_main_context_is_owner(g_main_context_default()) != FALSE;
}

inline void assert_main_thread() noexcept {
    assert(on_gtk_main_thread() && "GTK objects are main-thread only");
}

}  // namespace zuva::gtk
