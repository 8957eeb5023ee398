#pragma once
// The URL Standard's percent-encode sets and the byte-level helpers that the parser, the host parser
// and the form-urlencoded code share.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zuva::url::detail {

// A set of bytes to percent-encode. Every byte >= 0x80 is in every set: the parser feeds UTF-8, and
// encoding each byte of a code point gives exactly the UTF-8 percent-encoding of that code point.
class EncodeSet {
  public:
    constexpr bool contains(unsigned char byte) const noexcept {
        return (bits_[byte >> 6] >> (byte & 63)) & 1U;
    }
    constexpr bool contains(char byte) const noexcept { return contains(static_cast<unsigned char>(byte)); }

    // The C0 control percent-encode set: C0 controls and everything above U+007E.
    static constexpr EncodeSet c0_control() noexcept {
        EncodeSet set;
        for (unsigned b = 0; b < 0x20; ++b) set.add(b);
        for (unsigned b = 0x7F; b < 0x100; ++b) set.add(b);
        return set;
    }
    constexpr EncodeSet with(std::string_view bytes) const noexcept {
        EncodeSet set = *this;
        for (char c : bytes) set.add(static_cast<unsigned char>(c));
        return set;
    }

  private:
    constexpr void add(unsigned byte) noexcept { bits_[byte >> 6] |= std::uint64_t{1} << (byte & 63); }
    std::array<std::uint64_t, 4> bits_{};
};

inline constexpr EncodeSet kC0ControlSet = EncodeSet::c0_control();
inline constexpr EncodeSet kFragmentSet = kC0ControlSet.with(" \"<>`");
inline constexpr EncodeSet kQuerySet = kC0ControlSet.with(" \"#<>");
inline constexpr EncodeSet kSpecialQuerySet = kQuerySet.with("'");
inline constexpr EncodeSet kPathSet = kQuerySet.with("?^`{}");
inline constexpr EncodeSet kUserinfoSet = kPathSet.with("/:;=@[\\]|");
inline constexpr EncodeSet kComponentSet = kUserinfoSet.with("$%&+,");
inline constexpr EncodeSet kFormUrlencodedSet = kComponentSet.with("!'()~");

inline constexpr char kUpperHex[] = "0123456789ABCDEF";

// Appends `byte`, percent-encoded when `set` holds it.
inline void append_encoded(std::string& out, char byte, const EncodeSet& set) {
    const auto b = static_cast<unsigned char>(byte);
    if (set.contains(b)) {
        const char escaped[3] = {'%', kUpperHex[b >> 4], kUpperHex[b & 15]};
        out.append(escaped, 3);
    } else {
        out.push_back(byte);
    }
}

inline void append_encoded(std::string& out, std::string_view bytes, const EncodeSet& set) {
    // Copy runs of bytes that need no escape in one go: most URL text needs none.
    std::size_t run = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (set.contains(bytes[i])) {
            out.append(bytes.data() + run, i - run);
            append_encoded(out, bytes[i], set);
            run = i + 1;
        }
    }
    out.append(bytes.data() + run, bytes.size() - run);
}

constexpr int hex_value(char c) noexcept {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Percent-decoding of bytes: "%" followed by two hex digits becomes that byte, anything else stays.
std::string percent_decode(std::string_view bytes);

constexpr bool is_ascii_alpha(char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool is_ascii_digit(char c) noexcept {
    return c >= '0' && c <= '9';
}
constexpr bool is_ascii_hex_digit(char c) noexcept {
    return hex_value(c) >= 0;
}
constexpr char ascii_lower(char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

}  // namespace zuva::url::detail
