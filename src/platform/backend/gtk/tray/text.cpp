#include "platform/backend/gtk/tray/text.hpp"

#include <glib.h>

#include <string>

namespace zuva::gtk::tray {

Status check_text(std::string_view text, std::string_view what) {
    // g_utf8_validate_len stops at an embedded NUL and reports it as invalid.
    if (!g_utf8_validate_len(text.data(), text.size(), nullptr))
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
        const std::size_t needed = length == 4 ? 2 : 1;
        if (units + needed > max_units)
            break;
        units += needed;
        pos += length;
    }
    return std::string(text.substr(0, pos < text.size() ? pos : text.size()));
}

}  // namespace zuva::gtk::tray
