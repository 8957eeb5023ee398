/*
 * Validates, repairs and converts UTF-8 by alternating two steps: skip_ascii jumps over ASCII
 * runs, then decode_utf8_unit reads one non-ASCII unit and its length. is_valid_utf8 stops at the
 * first ill-formed unit, while to_valid_utf8 copies well-formed runs whole and splices in
 * replacement bytes. The encoders go the other way, one scalar at a time.
 */
#include "platform/text/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace zuva::text {
namespace {

// Appended by to_valid_utf8 in place of each ill-formed subpart.
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// The end of the run of ASCII bytes that starts at `at`. Most text that passes through here is
// ASCII, so the run is skipped eight bytes at a time.
std::size_t skip_ascii(std::string_view bytes, std::size_t at) noexcept {
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    const std::size_t size = bytes.size();
    // Callers never pass `at` above the size, so the unsigned subtraction cannot wrap. memcpy
    // reads the eight bytes without needing any alignment.
    while (size - at >= sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + at, sizeof word);
        // A set high bit in any of the eight bytes stops the word loop, and the byte loop below
        // then finds exactly which byte it is.
        if ((word & kHighBits) != 0)
            break;
        at += sizeof word;
    }
    while (at < size && static_cast<unsigned char>(bytes[at]) < 0x80) ++at;
    return at;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) noexcept {
    std::size_t i = 0;
    const std::size_t size = bytes.size();
    while (true) {
        i = skip_ascii(bytes, i);
        if (i >= size)
            return true;
        const Utf8Unit unit = decode_utf8_unit(bytes, i);
        if (!unit.well_formed)
            return false;
        i += unit.length;
    }
}

std::string to_valid_utf8(std::string_view bytes) {
    std::string out;
    // The reservation is only a starting size: each replacement is three bytes and may stand for a
    // single input byte, so the output can grow past it.
    out.reserve(bytes.size());
    const std::size_t size = bytes.size();
    std::size_t run = 0;  // start of the well-formed bytes not copied yet
    std::size_t i = 0;
    while (true) {
        i = skip_ascii(bytes, i);
        if (i >= size)
            break;
        const Utf8Unit unit = decode_utf8_unit(bytes, i);
        if (!unit.well_formed) {
            // Example: for "a", 0xC3, "(" the lead 0xC3 has no continuation byte after it. So "a"
            // is flushed, the replacement goes in, run moves past the one bad byte, and "(" is
            // copied at the end.
            out.append(bytes.substr(run, i - run));
            out.append(kReplacementUtf8);
            run = i + unit.length;
        }
        i += unit.length;
    }
    out.append(bytes.substr(run));
    return out;
}

std::u32string to_u32string(std::string_view bytes) {
    std::u32string out;
    // Each unit takes at least one byte, so the byte count bounds the number of scalars.
    out.reserve(bytes.size());
    decode_utf8(bytes, [&out](char32_t scalar) { out.push_back(scalar); });
    return out;
}

void append_utf8(std::string& out, char32_t scalar) {
    const auto cp = static_cast<std::uint32_t>(scalar);
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        // Example: U+00E9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
        const char encoded[2] = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
        out.append(encoded, 2);
    } else if (cp < 0x10000) {
        const char encoded[3] = {static_cast<char>(0xE0 | (cp >> 12)),
                                 static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                                 static_cast<char>(0x80 | (cp & 0x3F))};
        out.append(encoded, 3);
    } else {
        const char encoded[4] = {
            static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
            static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
        out.append(encoded, 4);
    }
}

std::string to_utf8(std::u32string_view scalars) {
    std::string out;
    // This is only a lower bound, since any scalar from U+0080 up takes more than one byte.
    out.reserve(scalars.size());
    for (char32_t scalar : scalars) append_utf8(out, scalar);
    return out;
}

}  // namespace zuva::text
