/*
 * Out-of-line percent-decoding for the byte helpers declared in the header.
 */
#include "platform/url/percent_encode.hpp"

namespace zuva::url::detail {

std::string percent_decode(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A "%" needs two hex digits after it. So "%41b" gives "Ab", while "%4" at the end or
        // "%zz" is copied as it stands.
        if (bytes[i] == '%' && i + 2 < bytes.size() && hex_value(bytes[i + 1]) >= 0 &&
            hex_value(bytes[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_value(bytes[i + 1]) * 16 + hex_value(bytes[i + 2])));
            i += 2;
        } else {
            out.push_back(bytes[i]);
        }
    }
    return out;
}

}  // namespace zuva::url::detail
