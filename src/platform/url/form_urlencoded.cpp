/*
 * Splits a query string into decoded name/value pairs, and serializes pairs back into form-encoded
 * text. The parser cuts the query at "&" and then at the first "=". It passes each side through
 * decode_component, which undoes "+" and percent-escapes and then repairs UTF-8. The serializer
 * runs form_urlencode over each name and each value and joins them with "=" and "&".
 */
#include "platform/url/form_urlencoded.hpp"

#include "platform/text/utf8.hpp"
#include "platform/url/percent_encode.hpp"

namespace zuva::url {
namespace {

// "+" to space, then percent-decoding, then UTF-8 decode without BOM (U+FFFD for bad bytes).
std::string decode_component(std::string_view bytes) {
    std::string decoded;
    decoded.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '+') {
            decoded.push_back(' ');
        } else if (c == '%' && i + 2 < bytes.size() && detail::hex_value(bytes[i + 1]) >= 0 &&
                   detail::hex_value(bytes[i + 2]) >= 0) {
            // Two hex digits give one byte: "%4A" is 4*16+10 = 74, the letter "J". A "%" without
            // two hex digits after it falls through to the last branch and is kept as it is.
            decoded.push_back(
                static_cast<char>(detail::hex_value(bytes[i + 1]) * 16 + detail::hex_value(bytes[i + 2])));
            i += 2;
        } else {
            decoded.push_back(c);
        }
    }
    // Valid text is returned unchanged, so only text with ill-formed bytes goes through the
    // repair.
    if (text::is_valid_utf8(decoded))
        return decoded;
    return text::to_valid_utf8(decoded);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> url_query_pairs(std::string_view query) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::size_t start = 0;
    // The <= lets the last piece be read, which is the text after the final "&" or the whole
    // query. An empty query or a trailing "&" gives an empty piece, which is skipped. "a=1&b&=c"
    // gives (a,1), (b,"") and ("",c).
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string_view::npos)
            end = query.size();
        const std::string_view piece = query.substr(start, end - start);
        if (!piece.empty()) {
            const std::size_t eq = piece.find('=');
            const std::string_view name = piece.substr(0, eq);
            const std::string_view value =
                eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
            pairs.emplace_back(decode_component(name), decode_component(value));
        }
        start = end + 1;
    }
    return pairs;
}

std::vector<std::pair<std::string, std::string>> url_query_pairs(const ParsedUrl& url) {
    const auto query = url.query();
    if (!query)
        return {};
    return url_query_pairs(*query);
}

std::string form_urlencode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == ' ') {
            out.push_back('+');
        } else {
            detail::append_encoded(out, c, detail::kFormUrlencodedSet);
        }
    }
    return out;
}

std::string form_urlencode_pairs(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string out;
    // Every pair gets an "=", even with an empty value. So a pair with an empty name and value
    // still writes "=", and the next pair is still preceded by "&".
    for (const auto& [name, value] : pairs) {
        if (!out.empty())
            out.push_back('&');
        out.append(form_urlencode(name));
        out.push_back('=');
        out.append(form_urlencode(value));
    }
    return out;
}

}  // namespace zuva::url
