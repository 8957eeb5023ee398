/*
 * Reads the update version recorded by the background check under its lock and returns a copy, so
 * callers hold no lock.
 */
#include "lib/update/pending_update.hpp"

namespace zuva {

platform::GuardedValue<std::optional<std::string>> PENDING_UPDATE_VERSION;

std::optional<std::string> pending_update_version() {
    auto guard = PENDING_UPDATE_VERSION.lock();
    if (guard.poisoned())
        return std::nullopt;
    return guard.value();
}

}  // namespace zuva
