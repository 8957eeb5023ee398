// Host parsing (URL Standard, "Hosts (domains and IP addresses)").

#include "platform/url/host.hpp"

#include <array>

#include "platform/url/idna.hpp"
#include "platform/url/percent_encode.hpp"

namespace zuva::url::detail {
namespace {

// Forbidden host code points: NUL, tab, LF, CR, space, #, /, :, <, >, ?, @, [, \, ], ^, |.
constexpr bool is_forbidden_host(char c) noexcept {
    switch (c) {
        case '\0':
        case '\t':
        case '\n':
        case '\r':
        case ' ':
        case '#':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '@':
        case '[':
        case '\\':
        case ']':
        case '^':
        case '|':
            return true;
        default:
            return false;
    }
}

// Forbidden domain code points: the forbidden host code points, C0 controls, "%" and DEL.
constexpr bool is_forbidden_domain(char c) noexcept {
    // The cast keeps bytes from 0x80 up from being read as negative and counted as C0 controls.
    const auto b = static_cast<unsigned char>(c);
    return is_forbidden_host(c) || b <= 0x1F || c == '%' || b == 0x7F;
}

// The IPv4 number parser. `overflow` saturates: any value above 2^32 reads as 2^32 + 1.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
    // Empty parts are refused here, which is how parse_ipv4 refuses "1..2".
    if (input.empty())
        return std::nullopt;
    // A "0x" or "0X" prefix selects hex, and a leading "0" on two or more characters selects
    // octal. "0x1A" reads 26 and "017" reads 15. "08" fails because 8 is not an octal digit, and a
    // lone "0" stays decimal.
    unsigned radix = 10;
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
    // A bare "0x" or a lone "0" after the prefix leaves nothing, which reads as 0.
    if (input.empty())
        return 0;
    // Clamping to 2^32 + 1 keeps value from overflowing on long digit strings. The clamped value
    // is still above every limit that parse_ipv4 compares against.
    constexpr std::uint64_t kCap = (std::uint64_t{1} << 32) + 1;
    std::uint64_t value = 0;
    for (char c : input) {
        const int digit = hex_value(c);
        // hex_value also accepts a-f, so digits at or above the radix are refused. For radix 10,
        // anything that is not an ASCII digit is refused as well.
        if (digit < 0 || static_cast<unsigned>(digit) >= radix || (radix == 10 && !is_ascii_digit(c))) {
            return std::nullopt;
        }
        value = value * radix + static_cast<unsigned>(digit);
        if (value > kCap)
            value = kCap;
    }
    return value;
}

}  // namespace

bool ends_in_a_number(std::string_view domain) noexcept {
    // One empty last part (a trailing dot) is dropped.
    if (!domain.empty() && domain.back() == '.')
        domain.remove_suffix(1);
    const std::size_t dot = domain.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
    // Both a decimal number and an IPv4 number start with a digit.
    if (last.empty() || !is_ascii_digit(last.front()))
        return false;
    // A last label made only of digits counts even when its value is too large. parse_ipv4 then
    // refuses the host instead of treating it as a domain.
    bool digits = true;
    for (char c : last) digits &= is_ascii_digit(c);
    if (digits)
        return true;
    // Otherwise the label ends in a number only if it parses as hex or octal, as "0x1f" does. "1a"
    // starts with a digit but fails to parse, so it stays a domain.
    return parse_ipv4_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
    std::array<std::uint64_t, 4> numbers{};
    std::size_t count = 0;
    if (!input.empty() && input.back() == '.')
        input.remove_suffix(1);  // one trailing dot is allowed
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = input.find('.', start);
        const std::string_view part =
            input.substr(start, dot == std::string_view::npos ? input.npos : dot - start);
        // The count is checked before parsing, so a fifth part such as the 5 in "1.2.3.4.5" fails.
        if (count == 4)
            return std::nullopt;
        const auto number = parse_ipv4_number(part);
        if (!number)
            return std::nullopt;
        numbers[count++] = *number;
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    // Every part but the last must fit in one byte.
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (numbers[i] > 255)
            return std::nullopt;
    }
    // The last part fills the remaining 5 - count bytes: below 2^8 with four parts, below 2^24
    // with two, below 2^32 with one. "127.1" gives (127 << 24) + 1, which serializes as 127.0.0.1.
    const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - count));
    if (numbers[count - 1] >= limit)
        return std::nullopt;
    std::uint64_t address = numbers[count - 1];
    for (std::size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
    return static_cast<std::uint32_t>(address);
}

std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input) {
    std::array<std::uint16_t, 8> address{};
    std::size_t piece = 0;
    std::optional<std::size_t> compress;
    std::size_t p = 0;
    const std::size_t n = input.size();
    // at yields '\0' past the end, so lookahead needs no bounds check.
    auto at = [&](std::size_t i) { return i < n ? input[i] : '\0'; };

    // A leading ":" must be "::". The ++piece reserves one zero piece for the "::", so "::" stands
    // for at least one zero and eight further pieces then fail.
    if (at(p) == ':') {
        if (at(p + 1) != ':' || p + 1 >= n)
            return std::nullopt;
        p += 2;
        compress = ++piece;
    }
    while (p < n) {
        if (piece == 8)
            return std::nullopt;
        if (input[p] == ':') {
            if (compress)
                return std::nullopt;
            ++p;
            compress = ++piece;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        // A piece takes at most four hex digits. A fifth leaves p on a hex digit, which the check
        // after the piece refuses.
        while (length < 4 && p < n && is_ascii_hex_digit(input[p])) {
            value = value * 16 + static_cast<unsigned>(hex_value(input[p]));
            ++p;
            ++length;
        }
        if (p < n && input[p] == '.') {
            // An IPv4 address in the last two pieces.
            if (length == 0)
                return std::nullopt;
            // Steps back so that the digits just read as hex are read again as the first decimal
            // IPv4 number. The four numbers need two pieces, so piece must be at most 6.
            p -= length;
            if (piece > 6)
                return std::nullopt;
            std::size_t numbers_seen = 0;
            while (p < n) {
                int ipv4_piece = -1;
                // Every number after the first must follow a ".", and at most four numbers are
                // read.
                if (numbers_seen > 0) {
                    if (input[p] == '.' && numbers_seen < 4) {
                        ++p;
                    } else {
                        return std::nullopt;
                    }
                }
                if (p >= n || !is_ascii_digit(input[p]))
                    return std::nullopt;
                while (p < n && is_ascii_digit(input[p])) {
                    const int number = input[p] - '0';
                    if (ipv4_piece == -1) {
                        ipv4_piece = number;
                    } else if (ipv4_piece == 0) {
                        return std::nullopt;
                    } else {
                        ipv4_piece = ipv4_piece * 10 + number;
                    }
                    if (ipv4_piece > 255)
                        return std::nullopt;
                    ++p;
                }
                // Two numbers fill one 16-bit piece, high byte first: "1.2" gives 0x0102.
                address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4)
                    ++piece;
            }
            if (numbers_seen != 4)
                return std::nullopt;
            break;
        }
        // A ":" ends the piece and must be followed by more input, so a single trailing ":" fails.
        // Any other character after a piece fails.
        if (p < n && input[p] == ':') {
            ++p;
            if (p >= n)
                return std::nullopt;
        } else if (p < n) {
            return std::nullopt;
        }
        address[piece] = static_cast<std::uint16_t>(value);
        ++piece;
    }
    // The pieces written after the "::" are moved to the end, keeping their order, and zeros are
    // left in their place. For "1::2", address[2] = 2 is swapped into address[7].
    if (compress) {
        std::size_t swaps = piece - *compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(address[piece], address[*compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return std::nullopt;
    }
    return address;
}

void serialize_ipv4(std::uint32_t address, std::string& out) {
    // Writes the most significant byte first.
    for (int i = 3; i >= 0; --i) {
        out.append(std::to_string((address >> (8 * i)) & 0xFF));
        if (i != 0)
            out.push_back('.');
    }
}

void serialize_ipv6(const std::array<std::uint16_t, 8>& pieces, std::string& out) {
    // Compress the first longest run of two or more zero pieces.
    std::size_t best_start = 8;
    // Starting best_length at 1 means only runs of two or more zeros are compressed, and the
    // strict > keeps the first of equal runs. 1:0:0:2:0:0:0:3 compresses pieces 4 to 6 and gives
    // "1:0:0:2::3".
    std::size_t best_length = 1;
    for (std::size_t i = 0; i < 8;) {
        if (pieces[i] != 0) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < 8 && pieces[j] == 0) ++j;
        if (j - i > best_length) {
            best_start = i;
            best_length = j - i;
        }
        i = j;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    bool ignore0 = false;
    for (std::size_t i = 0; i < 8; ++i) {
        if (ignore0 && pieces[i] == 0)
            continue;
        ignore0 = false;
        // The previous piece already wrote its ":", so one more ":" makes "::"; at index 0 both
        // are needed. The zeros that follow are skipped, and a run that reaches the end leaves the
        // output ending in "::".
        if (i == best_start) {
            out.append(i == 0 ? "::" : ":");
            ignore0 = true;
            continue;
        }
        const unsigned v = pieces[i];
        bool started = false;
        // Writes hex digits without leading zeros. The last nibble is always written, so a zero
        // piece outside the compressed run prints "0".
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned digit = (v >> shift) & 0xF;
            if (digit != 0 || started || shift == 0) {
                out.push_back(kHex[digit]);
                started = true;
            }
        }
        if (i != 7)
            out.push_back(':');
    }
}

std::optional<HostKind> parse_host(std::string_view input, bool is_opaque, std::string& out) {
    // A host starting with "[" is parsed as IPv6 whether or not the URL is special, and it must
    // end with "]".
    if (!input.empty() && input.front() == '[') {
        if (input.back() != ']' || input.size() < 2)
            return std::nullopt;
        const auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address)
            return std::nullopt;
        out.push_back('[');
        serialize_ipv6(*address, out);
        out.push_back(']');
        return HostKind::kIpv6;
    }
    if (is_opaque) {
        // The opaque-host parser.
        for (char c : input) {
            if (is_forbidden_host(c))
                return std::nullopt;
        }
        append_encoded(out, input, kC0ControlSet);
        return input.empty() ? HostKind::kEmpty : HostKind::kOpaque;
    }

    const std::size_t start = out.size();
    // The common case in one pass: ASCII without "%". Domain to ASCII (with beStrict false) is ASCII
    // lowercasing then, and the forbidden code points are checked on the way.
    bool simple = true;
    bool forbidden = false;
    // out is grown by the input length and written in place. If the fast path is left, out is cut
    // back to start before the slow path runs.
    out.resize(start + input.size());
    char* write = out.data() + start;
    for (char c : input) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 || c == '%') {
            simple = false;
            break;
        }
        // A forbidden character is only recorded here, so that the fast path can still be
        // abandoned; the slow path checks its own output.
        forbidden |= is_forbidden_domain(c);
        *write++ = ascii_lower(c);
    }
    if (simple) {
        if (forbidden)
            return std::nullopt;
    } else {
        out.resize(start);
        // domain = UTF-8 decode without BOM of the percent-decoding of input.
        std::string decoded;
        std::string_view domain = input;
        // Decoding only when a "%" is present avoids a copy. "%41.com" decodes to "A.com", which
        // is ASCII, so it is lowercased to "a.com" without IDNA.
        if (input.find('%') != std::string_view::npos) {
            decoded = percent_decode(input);
            domain = decoded;
        }
        bool ascii = true;
        for (char c : domain) ascii &= static_cast<unsigned char>(c) < 0x80;
        if (ascii) {
            for (char c : domain) out.push_back(ascii_lower(c));
        } else {
            auto result = uts46_to_ascii(domain);
            if (!result)
                return std::nullopt;
            out.append(*result);
        }
        // The check runs after decoding and mapping, because percent-decoding can produce
        // forbidden characters, as "%20" produces a space.
        for (char c : std::string_view(out).substr(start)) {
            if (is_forbidden_domain(c))
                return std::nullopt;
        }
    }
    const std::string_view ascii_domain = std::string_view(out).substr(start);
    // An empty result fails: an empty host of a special URL, or a domain that maps to nothing.
    if (ascii_domain.empty())
        return std::nullopt;
    if (ends_in_a_number(ascii_domain)) {
        const auto address = parse_ipv4(ascii_domain);
        if (!address)
            return std::nullopt;
        out.resize(start);
        serialize_ipv4(*address, out);
        return HostKind::kIpv4;
    }
    return HostKind::kDomain;
}

}  // namespace zuva::url::detail
