#pragma once
// UTF-8 checks for the hand-off text: the sender keeps only a valid working folder, the receiver
// decodes whatever arrives with invalid sequences replaced.

#include <string>
#include <string_view>

namespace zuva::instance {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
[[nodiscard]] bool is_valid_utf8(std::string_view bytes) noexcept;

// The bytes decoded as UTF-8 and written back as UTF-8, each maximal ill-formed subsequence
// replaced by one U+FFFD (the WHATWG Encoding Standard's UTF-8 decoder, the usual "lossy" decode).
[[nodiscard]] std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace zuva::instance
