#pragma once
// Code of ours called from GLib, GTK or WebKit: no C++ exception may unwind through their C frames.
// Whatever escapes is the truly exceptional kind (out of memory, a broken invariant), so the
// process ends as a failure report does: the message on standard error, exit code 101.

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

namespace zuva::gtk {

[[noreturn]] inline void end_after_escaped_exception(const char* where, const char* what) noexcept {
    std::string line = std::string(where) + " failed: " + what + "\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    std::fflush(nullptr);
    ::_exit(101);
}

// Runs `body`; returns its value, or ends the process when it throws.
template <typename Body>
auto call_safely(const char* where, Body&& body) noexcept -> decltype(body()) {
    try {
        return body();
    } catch (const std::exception& failure) {
        end_after_escaped_exception(where, failure.what());
    } catch (...) {
        end_after_escaped_exception(where, "an unknown exception");
    }
}

}  // namespace zuva::gtk
