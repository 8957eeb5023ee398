#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "lib/app_types.hpp"

namespace zuva {

struct UpdateCheckOptions {
    std::chrono::seconds interval{21600};
    std::optional<long> cycles;  // a bound for tests; the thread never stops otherwise
    // Waits out the interval after each cycle; empty: the thread sleeps. Tests record the waits.
    std::function<void(std::chrono::seconds)> sleep = {};
};

// The update-check thread's body: a check at once, then every 6 hours.
void update_check_loop(ApplicationHandle app, UpdateCheckOptions options = {});

}  // namespace zuva
