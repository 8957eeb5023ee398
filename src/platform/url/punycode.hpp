#pragma once
// Punycode (RFC 3492) for IDNA labels, without the "xn--" prefix.

#include <optional>
#include <string>
#include <string_view>

namespace zuva::url::detail {

// Decodes ASCII Punycode into code points; nullopt when it is not valid Punycode.
std::optional<std::u32string> punycode_decode(std::string_view input);

// Encodes code points as Punycode and appends it to `out`; false on overflow.
bool punycode_encode(std::u32string_view input, std::string& out);

}  // namespace zuva::url::detail
