// Replacement of ill-formed UTF-8 by U+FFFD, one replacement per maximal subpart, following the
// UTF-8 decoder of the Encoding Standard (the same counts as Unicode's "best practice").

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/net/http_client.hpp"

namespace zuva::net {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

std::string to_valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());

    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const auto lead = static_cast<std::uint8_t>(bytes[i]);
        if (lead < 0x80) {
            // Runs of ASCII are the common case: copy them in one go.
            std::size_t end = i + 1;
            while (end < n && static_cast<std::uint8_t>(bytes[end]) < 0x80) {
                ++end;
            }
            out.append(bytes.substr(i, end - i));
            i = end;
            continue;
        }

        std::size_t needed = 0;
        std::uint8_t lower = 0x80;
        std::uint8_t upper = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            needed = 2;
            if (lead == 0xE0) {
                lower = 0xA0;  // no overlong forms
            } else if (lead == 0xED) {
                upper = 0x9F;  // no surrogates
            }
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            needed = 3;
            if (lead == 0xF0) {
                lower = 0x90;  // no overlong forms
            } else if (lead == 0xF4) {
                upper = 0x8F;  // nothing above U+10FFFF
            }
        } else {
            out.append(kReplacement);
            ++i;
            continue;
        }

        // Take continuation bytes while they fit; the first that does not ends the maximal
        // subpart and is looked at again as the start of what follows.
        std::size_t seen = 0;
        std::size_t j = i + 1;
        while (seen < needed && j < n) {
            const auto byte = static_cast<std::uint8_t>(bytes[j]);
            if (byte < lower || byte > upper) {
                break;
            }
            lower = 0x80;
            upper = 0xBF;
            ++seen;
            ++j;
        }
        if (seen == needed) {
            out.append(bytes.substr(i, j - i));
        } else {
            out.append(kReplacement);
        }
        i = j;
    }
    return out;
}

}  // namespace zuva::net
