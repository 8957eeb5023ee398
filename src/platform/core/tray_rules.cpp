/*
 * Implements the shared tray checks: the text, image and menu validators return an Error naming
 * the first problem found, and cut_to_utf16_units shortens a tooltip by its UTF-16 length.
 */
#include "platform/core/tray_rules.hpp"

#include <limits>
#include <variant>

#include "platform/text/utf8.hpp"

namespace zuva::platform {

Status check_tray_text(std::string_view text, std::string_view what) {
    // NUL is valid UTF-8, so it needs its own test besides the UTF-8 check.
    if (text.find('\0') != std::string_view::npos || !text::is_valid_utf8(text))
        return Error(std::string(what) + " is not valid UTF-8 text");
    return {};
}

std::string cut_to_utf16_units(std::string_view text, std::size_t max_units) {
    std::size_t units = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto lead = static_cast<unsigned char>(text[pos]);
        // The lead byte gives the length; four-byte sequences are the characters above U+FFFF,
        // which UTF-16 writes as a surrogate pair.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // Example with max_units 3 on "a", "é", U+1F600: 'a' takes 1 unit, 'é' (lead 0xC3, two
        // bytes) brings the count to 2, and U+1F600 (lead 0xF0) needs 2 more, so the loop stops
        // and "aé" is returned.
        const std::size_t needed = length == 4 ? 2 : 1;
        if (units + needed > max_units)
            break;
        units += needed;
        pos += length;
    }
    return std::string(text.substr(0, pos < text.size() ? pos : text.size()));
}

Status check_tray_image(const IconImage& icon) {
    if (icon.width == 0 || icon.height == 0)
        return Error("the tray image has no pixels");
    // Widened to 64 bits before multiplying, so width x height is not computed in 32 bits; a 16 x
    // 16 icon needs 1024 bytes.
    const std::uint64_t bytes = std::uint64_t{icon.width} * icon.height * 4;
    if (bytes != icon.rgba.size())
        return Error("the tray image's pixel data does not match its size");
    if (bytes > kMaxTrayImageBytes || icon.width > std::numeric_limits<std::int32_t>::max() ||
        icon.height > std::numeric_limits<std::int32_t>::max())
        return Error("the tray image is too large");
    return {};
}

Status check_menu_entry(const MenuEntry& entry) {
    // Separators carry no text and always pass.
    if (const auto* plain = std::get_if<PlainEntry>(&entry))
        return check_tray_text(plain->text, "a menu entry's text");
    if (const auto* check = std::get_if<CheckEntry>(&entry))
        return check_tray_text(check->text, "a menu entry's text");
    return {};
}

Status check_tray_menu(const TrayMenu& menu) {
    // Stops at the first failing entry; an empty menu passes.
    for (const auto& entry : menu.entries)
        if (auto status = check_menu_entry(entry); !status)
            return status;
    return {};
}

}  // namespace zuva::platform
