#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lib/app_types.hpp"
#include "platform/base/guarded.hpp"

namespace zuva {

inline constexpr std::string_view kTrayId = "zuva-tray";

// The last colour applied; empty at start, which reads as "gray".
extern platform::GuardedValue<std::string> CURRENT_TRAY_COLOR;

struct TrayRow {
    std::string_view tooltip;
    std::span<const std::uint8_t> png;
};

// The colour table: exactly "red", "yellow", "green", else gray.
TrayRow tray_row(std::string_view color);

platform::GuardedValue<std::string>::Guard lock_tray_color();

// Records the colour, then sets the tray's image, tooltip and menu for it. Main thread only.
void apply_tray_state(const ApplicationHandle& app, const TrayColor& color);
// The recorded colour, or "gray" when none is recorded or the record is poisoned.
TrayColor current_tray_color();

// Closures for the main thread.
std::function<void()> refresh_tray(ApplicationHandle app);
std::function<void()> apply_polled_state(ApplicationHandle app, std::string state);

}  // namespace zuva
