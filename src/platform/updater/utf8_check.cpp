/*
 * Checks UTF-8 one sequence at a time. The lead byte decides the sequence length and the allowed
 * range of the second byte, then every continuation byte is checked.
 */
#include "platform/updater/utf8_check.hpp"

#include <cstddef>
#include <cstdint>

namespace zuva::updater {

bool is_valid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<std::uint8_t>(bytes[i]);
        std::size_t length = 0;
        std::uint8_t low = 0x80, high = 0xBF;  // the allowed range of the second byte
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // E0 needs a second byte of A0 or more, which excludes overlong forms. ED is capped at
            // 9F, which excludes the surrogates; for example, ED A0 80 would be U+D800 and fails.
            if (lead == 0xE0)
                low = 0xA0;
            if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            // F0 needs a second byte of 90 or more, which excludes overlong forms, and F4 stops at
            // 8F, so nothing passes above U+10FFFF. Leads F5 to FF and bare continuation bytes
            // fall to the else branch.
            if (lead == 0xF0)
                low = 0x90;
            if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text fails.
        if (i + length > bytes.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto b = static_cast<std::uint8_t>(bytes[i + k]);
            if (k == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF))
                return false;
        }
        i += length;
    }
    return true;
}

}  // namespace zuva::updater
