/*
 * Maps each tray tint to its generated PNG bytes and hands out the default window icon as a
 * fixed-size view of the generated pixels.
 */
#include "context/tables/icons.hpp"

#include "context/tables/generated_icons.hpp"

namespace zuva::context {

// These checks bind the generated icon to the header's sizes (32 x 32 x 4 = 4096 bytes), so the
// fixed-extent span below cannot disagree with the data.
static_assert(generated::kWindowIcon_width == kWindowIconSize);
static_assert(generated::kWindowIcon_height == kWindowIconSize);
static_assert(sizeof generated::kWindowIcon == kWindowIconBytes);

std::span<const std::uint8_t> tray_icon_png(TrayTint tint) noexcept {
    switch (tint) {
        case TrayTint::Red:
            return generated::kTrayRed;
        case TrayTint::Yellow:
            return generated::kTrayYellow;
        case TrayTint::Green:
            return generated::kTrayGreen;
        case TrayTint::Gray:
            // Gray, and any value outside the four enumerators, leaves the switch and gets the
            // gray image.
            break;
    }
    return generated::kTrayGray;
}

IconView default_window_icon() noexcept {
    return IconView{std::span<const std::uint8_t, kWindowIconBytes>(generated::kWindowIcon),
                    generated::kWindowIcon_width, generated::kWindowIcon_height};
}

}  // namespace zuva::context
