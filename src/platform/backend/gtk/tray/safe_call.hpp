#pragma once
// Runs code of ours from inside a GLib or GTK callback: no C++ exception may unwind through their
// C frames, so whatever escapes is stopped here and reported on standard error.

#include <glib.h>

#include <exception>

namespace zuva::gtk::tray {

template <typename Body>
void call_safely(const Body& body) noexcept {
    try {
        body();
    } catch (const std::exception& failure) {
        g_warning("tray callback failed: %s", failure.what());
    } catch (...) {
        g_warning("tray callback failed");
    }
}

}  // namespace zuva::gtk::tray
