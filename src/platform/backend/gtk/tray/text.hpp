#pragma once
// Texts the tray hands to D-Bus and GTK: both take only valid UTF-8 without NUL.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/core/result.hpp"

namespace zuva::gtk::tray {

// The longest tooltip the icon shows, counted in UTF-16 code units as the Windows notification area
// counts it; longer tooltips are cut to this length.
inline constexpr std::size_t kMaxTooltipUnits = 128;

// Valid UTF-8 (no surrogates, no overlong forms) without a NUL byte, which D-Bus strings cannot carry.
[[nodiscard]] Status check_text(std::string_view text, std::string_view what);

// The longest prefix of `text` (valid UTF-8) that takes at most `max_units` UTF-16 code units; a
// character that needs a surrogate pair is kept whole or dropped whole.
std::string cut_to_utf16_units(std::string_view text, std::size_t max_units);

}  // namespace zuva::gtk::tray
