// UTS #46 processing and ToASCII, as the URL Standard's domain to ASCII runs them. The mapping table
// (idna_table.inc) and every other character property used here (idna_unicode.hpp) are generated
// from the same Unicode version.

#include "platform/url/idna.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/text/utf8.hpp"
#include "platform/url/idna_unicode.hpp"
#include "platform/url/punycode.hpp"

namespace zuva::url::detail {
namespace {

// One row per run of code points that share a status, sorted by start. For mapped rows, offset and
// length select the replacement code points in kIdnaMapping.
struct IdnaRange {
    std::uint32_t start;
    std::uint8_t status;
    std::uint16_t offset;
    std::uint8_t length;
};

#include "platform/url/idna_table.inc"

enum Status : std::uint8_t { kValid = 0, kDeviation = 1, kMapped = 2, kIgnored = 3, kDisallowed = 4 };

// ASCII needs no search: capitals map to small letters, everything else is valid.
constexpr IdnaRange kAsciiValid{0, kValid, 0, 0};

// ASCII that is not a capital letter skips the search. Capitals go through the table so that they
// get their mapping.
const IdnaRange& lookup(char32_t cp) {
    if (cp < 0x80 && !(cp >= 'A' && cp <= 'Z'))
        return kAsciiValid;
    // upper_bound gives the first row starting above cp, so the row before it is the run that
    // holds cp.
    const auto* end = std::end(kIdnaRanges);
    const auto* it =
        std::upper_bound(std::begin(kIdnaRanges), end, static_cast<std::uint32_t>(cp),
                         [](std::uint32_t value, const IdnaRange& r) { return value < r.start; });
    return *(it - 1);
}

bool is_mark(char32_t cp) {
    return code_point_props(cp).is_mark();
}
bool is_virama(char32_t cp) {
    return code_point_props(cp).is_virama();
}
JoiningType joining_type(char32_t cp) {
    return code_point_props(cp).joining;
}
BidiClass bidi_class(char32_t cp) {
    return code_point_props(cp).bidi;
}

// CheckJoiners: the CONTEXTJ rules of RFC 5892, Appendix A.1 and A.2. Linear: the joining types
// to the left and right of each ZWNJ are found with one pass each way.
bool joiners_ok(std::u32string_view label) {
    const std::size_t n = label.size();
    // left_joins[i]: skipping transparent characters leftwards from i - 1 reaches an L or D.
    std::vector<bool> left_joins;
    // right_joins[i] is the same test, skipping rightwards from i + 1 and looking for an R or D.
    // Both arrays are built once, on the first ZWNJ that needs them.
    std::vector<bool> right_joins;
    bool prepared = false;
    for (std::size_t i = 0; i < n; ++i) {
        const char32_t cp = label[i];
        if (cp != 0x200C && cp != 0x200D)
            continue;
        // A joiner right after a virama is allowed. A ZWJ has no other permitted context, so it
        // fails.
        if (i > 0 && is_virama(label[i - 1]))
            continue;
        if (cp == 0x200D)
            return false;
        if (!prepared) {
            left_joins.assign(n, false);
            right_joins.assign(n, false);
            bool seen = false;
            // seen is stored before label[j] updates it, so it describes the nearest
            // non-transparent character left of j. In L, T, ZWNJ, R, the ZWNJ finds L on its left
            // past the T, and R on its right.
            for (std::size_t j = 0; j < n; ++j) {
                left_joins[j] = seen;
                const JoiningType t = joining_type(label[j]);
                if (t != JoiningType::kT)
                    seen = (t == JoiningType::kL || t == JoiningType::kD);
            }
            seen = false;
            for (std::size_t j = n; j-- > 0;) {
                right_joins[j] = seen;
                const JoiningType t = joining_type(label[j]);
                if (t != JoiningType::kT)
                    seen = (t == JoiningType::kR || t == JoiningType::kD);
            }
            prepared = true;
        }
        if (!left_joins[i] || !right_joins[i])
            return false;
    }
    return true;
}

bool is_rtl(BidiClass c) {
    return c == BidiClass::kR || c == BidiClass::kAL || c == BidiClass::kAN;
}

// CheckBidi: the six conditions of RFC 5893, section 2.
bool bidi_ok(std::u32string_view label) {
    if (label.empty())
        return true;
    // The last class skips trailing NSM, so a label made only of NSM fails.
    const BidiClass first = bidi_class(label.front());
    std::size_t last_index = label.size();
    while (last_index > 0 && bidi_class(label[last_index - 1]) == BidiClass::kNSM) --last_index;
    if (last_index == 0)
        return false;
    const BidiClass last = bidi_class(label[last_index - 1]);
    // A right-to-left label may hold only R, AL, AN, EN, ES, CS, ET, ON, BN and NSM. It may not
    // hold both EN and AN, and it must end, past any NSM, in R, AL, EN or AN.
    if (first == BidiClass::kR || first == BidiClass::kAL) {
        bool has_en = false;
        bool has_an = false;
        for (char32_t cp : label) {
            const BidiClass c = bidi_class(cp);
            switch (c) {
                case BidiClass::kR:
                case BidiClass::kAL:
                case BidiClass::kES:
                case BidiClass::kCS:
                case BidiClass::kET:
                case BidiClass::kON:
                case BidiClass::kBN:
                case BidiClass::kNSM:
                    break;
                case BidiClass::kEN:
                    has_en = true;
                    break;
                case BidiClass::kAN:
                    has_an = true;
                    break;
                default:
                    return false;
            }
        }
        if (has_en && has_an)
            return false;
        return last == BidiClass::kR || last == BidiClass::kAL || last == BidiClass::kEN ||
               last == BidiClass::kAN;
    }
    // Otherwise the label must start with L, hold only L, EN, ES, CS, ET, ON, BN and NSM, and end
    // in L or EN.
    if (first != BidiClass::kL)
        return false;
    for (char32_t cp : label) {
        switch (bidi_class(cp)) {
            case BidiClass::kL:
            case BidiClass::kEN:
            case BidiClass::kES:
            case BidiClass::kCS:
            case BidiClass::kET:
            case BidiClass::kON:
            case BidiClass::kBN:
            case BidiClass::kNSM:
                break;
            default:
                return false;
        }
    }
    return last == BidiClass::kL || last == BidiClass::kEN;
}

// The validity criteria of UTS #46 section 4.1 that do not depend on the other labels.
bool label_valid(std::u32string_view label, bool check_nfc) {
    // Empty labels pass, so "a..b" and a trailing dot are kept.
    if (label.empty())
        return true;
    // NFC is checked only for labels decoded from Punycode; mapped labels were already normalized.
    if (check_nfc && !is_nfc(label))
        return false;
    // With CheckHyphens off, a label still must not begin with "xn--".
    if (label.size() >= 4 && label[0] == 'x' && label[1] == 'n' && label[2] == '-' && label[3] == '-')
        return false;
    // A combining mark may not start a label.
    if (is_mark(label.front()))
        return false;
    for (char32_t cp : label) {
        // A "." can only appear in a label decoded from Punycode, because the caller splits on
        // dots first.
        if (cp == '.')
            return false;
        const std::uint8_t status = lookup(cp).status;
        // Nontransitional processing keeps deviation characters. Mapped, ignored and disallowed
        // code points still present at this point fail.
        if (status != kValid && status != kDeviation)
            return false;
    }
    return joiners_ok(label);
}

bool is_ascii(std::u32string_view label) {
    return std::all_of(label.begin(), label.end(), [](char32_t cp) { return cp < 0x80; });
}

}  // namespace

std::string_view idna_mapping_version() {
    return kIdnaUnicodeVersion;
}

std::optional<std::string> uts46_to_ascii(std::string_view domain) {
    // 1. Map.
    std::u32string mapped;
    mapped.reserve(domain.size());
    text::decode_utf8(domain, [&mapped](char32_t cp) {
        const IdnaRange& range = lookup(cp);
        switch (range.status) {
            case kMapped:
                mapped.append(kIdnaMapping + range.offset, range.length);
                break;
            case kIgnored:
                break;
            default:  // valid, deviation (nontransitional) and disallowed (checked below)
                mapped.push_back(cp);
                break;
        }
    });
    // 2. Normalize.
    const std::u32string normalized = to_nfc(std::move(mapped));

    // 3. Break into labels; 4. convert and validate each.
    std::vector<std::u32string> labels;
    bool error = false;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = normalized.find(U'.', start);
        std::u32string label =
            normalized.substr(start, dot == std::u32string::npos ? std::u32string::npos : dot - start);
        // The rest of an "xn--" label must be ASCII Punycode. The decoded text must be non-empty,
        // contain non-ASCII and pass validity with the NFC check, and it then replaces the label.
        if (label.size() >= 4 && label[0] == 'x' && label[1] == 'n' && label[2] == '-' && label[3] == '-') {
            std::string ascii;
            bool non_ascii = false;
            for (char32_t cp : std::u32string_view(label).substr(4)) {
                non_ascii |= cp >= 0x80;
                ascii.push_back(static_cast<char>(cp & 0x7F));
            }
            auto decoded = non_ascii ? std::nullopt : punycode_decode(ascii);
            if (!decoded || decoded->empty() || is_ascii(*decoded) || !label_valid(*decoded, true)) {
                error = true;
            } else {
                label = std::move(*decoded);
            }
        } else if (!label_valid(label, false)) {
            error = true;
        }
        if (error)
            return std::nullopt;
        // labels hold Unicode text, so "xn--" labels are encoded again in the ToASCII step.
        labels.push_back(std::move(label));
        if (dot == std::u32string::npos)
            break;
        start = dot + 1;
    }

    // CheckBidi applies to every label once the domain holds any right-to-left character.
    bool bidi_domain = false;
    // Any R, AL or AN code point in any label makes every label, including ASCII ones, go through
    // bidi_ok.
    for (const auto& label : labels) {
        for (char32_t cp : label) bidi_domain |= is_rtl(bidi_class(cp));
    }
    if (bidi_domain) {
        for (const auto& label : labels) {
            if (!bidi_ok(label))
                return std::nullopt;
        }
    }

    // ToASCII: Punycode for each label that is not ASCII.
    std::string out;
    out.reserve(domain.size() + 8);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i != 0)
            out.push_back('.');
        // ASCII labels are copied; every other label gets "xn--" followed by its Punycode. A valid
        // "xn--" input label therefore comes out as the encoding of its decoded text.
        if (is_ascii(labels[i])) {
            for (char32_t cp : labels[i]) out.push_back(static_cast<char>(cp));
        } else {
            out.append("xn--");
            if (!punycode_encode(labels[i], out))
                return std::nullopt;
        }
    }
    return out;
}

}  // namespace zuva::url::detail
