#include "platform/updater/base64.hpp"

#include <sodium.h>

namespace zuva::updater {
namespace {

std::optional<std::string> decode_variant(std::string_view text, int variant) {
    std::string out(text.size() / 4 * 3 + 3, '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                          /*ignore=*/nullptr, &length, &end, variant) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

// Only the standard alphabet and the "=" fill: libsodium itself reads some bytes outside the
// alphabet (every byte from 0x80 up) as if they were "/", so every byte is judged first.
bool only_alphabet(std::string_view text) {
    for (const char c : text) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '+' && c != '/' && c != '=')
            return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> decode_base64(std::string_view text, Padding padding) {
    if (!only_alphabet(text))
        return std::nullopt;
    if (auto padded = decode_variant(text, sodium_base64_VARIANT_ORIGINAL))
        return padded;
    if (padding == Padding::Optional)
        return decode_variant(text, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
    return std::nullopt;
}

}  // namespace zuva::updater
