#pragma once
// UTF-8 decoding and encoding, shared by every part of the program that reads bytes as text.
//
// Ill-formed input is read the way the Encoding Standard's UTF-8 decoder reads it: each maximal
// subpart of an ill-formed sequence (Unicode's "best practice") is one unit, read as U+FFFD, and the
// byte that ends it starts the next unit. Well-formed means: no overlong forms, no surrogates,
// nothing above U+10FFFF.

#include <cstddef>
#include <string>
#include <string_view>

namespace zuva::text {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// One decoded unit: a scalar value, or one maximal ill-formed subpart (then `scalar` is U+FFFD).
struct Utf8Unit {
    char32_t scalar;
    std::size_t length;  // bytes taken, 1 to 4
    bool well_formed;
};

// Decodes the unit that starts at `bytes[at]`; `at` must be below `bytes.size()`. Always inlined: the
// callers' loops run it for every non-ASCII unit, and a call there costs more than the decoding.
[[nodiscard, gnu::always_inline]] constexpr Utf8Unit decode_utf8_unit(std::string_view bytes,
                                                                      std::size_t at) noexcept {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80)
        return {lead, 1, true};
    const std::size_t left = bytes.size() - at;
    // Past the end reads as 0, which no continuation range holds: the subpart ends there.
    const auto next = [&](std::size_t k) -> unsigned {
        return k < left ? static_cast<unsigned char>(bytes[at + k]) : 0U;
    };
    // A continuation byte lies in 0x80..0xBF; only the first one after some leads has a narrower
    // range (no overlong forms, no surrogates, nothing above U+10FFFF). A byte out of range ends the
    // maximal subpart without being part of it.
    const auto in = [](unsigned byte, unsigned lower, unsigned upper) {
        return byte >= lower && byte <= upper;
    };
    constexpr Utf8Unit kOneByte = {kReplacementCharacter, 1, false};
    if (lead >= 0xC2 && lead <= 0xDF) {
        const unsigned b1 = next(1);
        if (!in(b1, 0x80, 0xBF))
            return kOneByte;
        return {((lead & 0x1FU) << 6) | (b1 & 0x3FU), 2, true};
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned lower = lead == 0xE0 ? 0xA0U : 0x80U;
        const unsigned upper = lead == 0xED ? 0x9FU : 0xBFU;
        const unsigned b1 = next(1);
        if (!in(b1, lower, upper))
            return kOneByte;
        const unsigned b2 = next(2);
        if (!in(b2, 0x80, 0xBF))
            return {kReplacementCharacter, 2, false};
        return {((lead & 0x0FU) << 12) | ((b1 & 0x3FU) << 6) | (b2 & 0x3FU), 3, true};
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned lower = lead == 0xF0 ? 0x90U : 0x80U;
        const unsigned upper = lead == 0xF4 ? 0x8FU : 0xBFU;
        const unsigned b1 = next(1);
        if (!in(b1, lower, upper))
            return kOneByte;
        const unsigned b2 = next(2);
        if (!in(b2, 0x80, 0xBF))
            return {kReplacementCharacter, 2, false};
        const unsigned b3 = next(3);
        if (!in(b3, 0x80, 0xBF))
            return {kReplacementCharacter, 3, false};
        return {((lead & 0x07U) << 18) | ((b1 & 0x3FU) << 12) | ((b2 & 0x3FU) << 6) | (b3 & 0x3FU), 4, true};
    }
    return kOneByte;
}

// Calls `emit(char32_t)` for each unit of `bytes` in order: the scalar value, or U+FFFD for each
// maximal ill-formed subpart.
template <typename Emit>
constexpr void decode_utf8(std::string_view bytes, Emit&& emit) {
    std::size_t i = 0;
    const std::size_t size = bytes.size();
    while (i < size) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) {
            emit(static_cast<char32_t>(byte));
            ++i;
            continue;
        }
        const Utf8Unit unit = decode_utf8_unit(bytes, i);
        emit(unit.scalar);
        i += unit.length;
    }
}

// True when `bytes` is well-formed UTF-8.
[[nodiscard]] bool is_valid_utf8(std::string_view bytes) noexcept;

// `bytes` with each maximal ill-formed subpart replaced by U+FFFD; well-formed input comes back as it is.
[[nodiscard]] std::string to_valid_utf8(std::string_view bytes);

// The scalar values of `bytes`, U+FFFD for each maximal ill-formed subpart.
[[nodiscard]] std::u32string to_u32string(std::string_view bytes);

// Appends the UTF-8 form of `scalar`, which must be a scalar value (at most U+10FFFF, no surrogate).
void append_utf8(std::string& out, char32_t scalar);

// The UTF-8 form of `scalars`, which must all be scalar values.
[[nodiscard]] std::string to_utf8(std::u32string_view scalars);

}  // namespace zuva::text
