#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lib/app_types.hpp"

namespace zuva {

// The state in a status answer: after the first `"state":"`, up to the next double quote or the end.
std::optional<std::string_view> extract_tray_state(std::string_view body);

struct PollOptions {
    std::chrono::milliseconds interval{std::chrono::seconds(3)};
    std::optional<long> attempts;  // a bound for tests and benchmarks; the thread never stops otherwise
    // Waits out the interval after each attempt; empty: the thread sleeps. Tests record the waits.
    std::function<void(std::chrono::milliseconds)> sleep = {};
};

// The status-poll thread's body; never returns unless `options.attempts` bounds it.
void poll_tray_status(ApplicationHandle app, std::string token, PollOptions options = {});

}  // namespace zuva
