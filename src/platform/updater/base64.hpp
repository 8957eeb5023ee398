#pragma once
// Strict Base64 (standard alphabet) decoding for keys and signatures.

#include <optional>
#include <string>
#include <string_view>

namespace zuva::updater {

enum class Padding {
    Required,  // the length is a multiple of 4, filled with "="
    Optional,  // with or without the trailing "=" fill
};

// The decoded bytes, or nothing for any character outside the alphabet (blanks and line ends
// included), wrong fill, or leftover bits that are not zero.
[[nodiscard]] std::optional<std::string> decode_base64(std::string_view text, Padding padding);

}  // namespace zuva::updater
