#pragma once
// Every GTK and WebKit object belongs to the main thread: the one that runs the loop on GLib's
// default context. Debug builds check it where the backend touches them.

#include <glib.h>

#include <cassert>

namespace zuva::gtk {

// True on the thread that runs the default main context's loop, or on any thread while no loop runs
// it yet (set-up before the loop starts): the default context can be acquired only there.
inline bool on_gtk_main_thread() noexcept {
    GMainContext* context = g_main_context_default();
    if (!g_main_context_acquire(context))
        return false;
    g_main_context_release(context);
    return true;
}

inline void assert_main_thread() noexcept {
    assert(on_gtk_main_thread() && "GTK objects are main-thread only");
}

}  // namespace zuva::gtk
