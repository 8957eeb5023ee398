/*
 * Decodes bytes as UTF-8 with the Encoding Standard's decoder. decode drives both public functions
 * through a callback: is_valid_utf8 combines the validity flags, and decode_utf8_lossy re-encodes
 * each code point with append_utf8, writing U+FFFD for each ill-formed subsequence.
 */
#include "platform/instance/utf8.hpp"

#include <cstdint>

namespace zuva::instance {
namespace {

constexpr char32_t kReplacement = U'\uFFFD';

// Writes 1 to 4 bytes by range; for U+FFFD (below 0x10000) it writes 0xEF, then 0x80 | (0x3FF &
// 0x3F) = 0xBF, then 0x80 | 0x3D = 0xBD.
void append_utf8(std::string& out, char32_t code_point) {
    const auto cp = static_cast<std::uint32_t>(code_point);
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Walks the bytes with the decoder of the Encoding Standard and calls `emit` with each code point,
// or with kReplacement and `valid == false` for each ill-formed subsequence.
template <typename Emit>
void decode(std::string_view bytes, Emit&& emit) {
    std::uint32_t code_point = 0;
    int bytes_needed = 0;
    int bytes_seen = 0;
    // The range allowed for the next continuation byte; it is narrowed only for the byte after E0,
    // ED, F0 or F4 (which rules out overlong forms, surrogates and values above U+10FFFF) and is
    // reset to 80..BF after that byte.
    std::uint8_t lower = 0x80;
    std::uint8_t upper = 0xBF;

    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto byte = static_cast<std::uint8_t>(bytes[i]);
        if (bytes_needed == 0) {
            ++i;
            if (byte <= 0x7F) {
                emit(static_cast<char32_t>(byte), true);
            } else if (byte >= 0xC2 && byte <= 0xDF) {
                bytes_needed = 1;
                code_point = byte & 0x1Fu;
            } else if (byte >= 0xE0 && byte <= 0xEF) {
                if (byte == 0xE0)
                    lower = 0xA0;
                if (byte == 0xED)
                    upper = 0x9F;
                bytes_needed = 2;
                code_point = byte & 0x0Fu;
            } else if (byte >= 0xF0 && byte <= 0xF4) {
                if (byte == 0xF0)
                    lower = 0x90;
                if (byte == 0xF4)
                    upper = 0x8F;
                bytes_needed = 3;
                code_point = byte & 0x07u;
            } else {
                emit(kReplacement, false);
            }
            continue;
        }
        // E2 41: E2 expects two continuation bytes, 41 is outside 80..BF, so one U+FFFD is emitted
        // and 41 is then decoded as 'A' on the next pass.
        if (byte < lower || byte > upper) {
            // The sequence ends here; this byte starts afresh (it is not consumed).
            code_point = 0;
            bytes_needed = 0;
            bytes_seen = 0;
            lower = 0x80;
            upper = 0xBF;
            emit(kReplacement, false);
            continue;
        }
        ++i;
        lower = 0x80;
        upper = 0xBF;
        code_point = (code_point << 6) | (byte & 0x3Fu);
        if (++bytes_seen == bytes_needed) {
            emit(static_cast<char32_t>(code_point), true);
            code_point = 0;
            bytes_needed = 0;
            bytes_seen = 0;
        }
    }
    // A sequence cut off by the end of the input gives one replacement, whatever number of its
    // bytes had arrived.
    if (bytes_needed != 0) {
        emit(kReplacement, false);
    }
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) noexcept {
    bool valid = true;
    decode(bytes, [&valid](char32_t, bool ok) { valid = valid && ok; });
    return valid;
}

std::string decode_utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    decode(bytes, [&out](char32_t code_point, bool) { append_utf8(out, code_point); });
    return out;
}

}  // namespace zuva::instance
