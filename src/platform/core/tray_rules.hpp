#pragma once
// What a tray icon can show, checked once here for every backend: the desktop's tray hands texts
// to D-Bus and GTK and the image to one D-Bus array, and the headless backend must see the same rules.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/result.hpp"
#include "platform/core/types.hpp"

namespace zuva::platform {

// The longest tooltip the icon shows, counted in UTF-16 code units as the Windows notification area
// counts it; longer tooltips are cut to this length.
inline constexpr std::size_t kMaxTooltipUnits = 128;

// D-Bus refuses arrays longer than 2^26 bytes, so no larger image can be sent as a pixmap.
inline constexpr std::uint64_t kMaxTrayImageBytes = std::uint64_t{1} << 26;

// Valid UTF-8 (no surrogates, no overlong forms) without a NUL byte, which D-Bus strings cannot carry.
[[nodiscard]] Status check_tray_text(std::string_view text, std::string_view what);

// The longest prefix of `text` (valid UTF-8) that takes at most `max_units` UTF-16 code units; a
// character that needs a surrogate pair is kept whole or dropped whole.
[[nodiscard]] std::string cut_to_utf16_units(std::string_view text, std::size_t max_units);

// An image is usable when it has pixels, its RGBA data holds exactly width x height pixels and it
// fits into one D-Bus array.
[[nodiscard]] Status check_tray_image(const IconImage& icon);

[[nodiscard]] Status check_menu_entry(const MenuEntry& entry);
[[nodiscard]] Status check_tray_menu(const TrayMenu& menu);

}  // namespace zuva::platform
