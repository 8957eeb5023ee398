#pragma once
// The process entry.

#include <optional>
#include <string>

#include "platform/core/backend.hpp"

namespace zuva {

// What tests may change about the start; the program itself passes nothing.
struct RunSeams {
    std::optional<std::string> version_text;  // replaces the package version text in the context
    std::optional<std::string> updater_pubkey =
        std::nullopt;  // replaces the updater's public key (a test's own)
};

// Wires the framework, builds the context on its own thread, builds the application and runs the
// event loop. Never returns: the process ends with the code of whatever ends it.
[[noreturn]] void run(platform::Backend& backend, const RunSeams& seams = {});

}  // namespace zuva
