// Character properties by a two-stage table, and NFC by UAX #15: full canonical decomposition,
// canonical ordering, canonical composition. Hangul syllables decompose and compose by rule.

#include "platform/url/idna_unicode.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace zuva::url::detail {
namespace {

struct Decomposition {
    char32_t cp;
    std::uint16_t offset;
    std::uint8_t length;
};

struct Composition {
    char32_t first;
    char32_t second;
    char32_t composite;
};

#include "platform/url/idna_unicode_table.inc"

constexpr char32_t kSBase = 0xAC00;
constexpr char32_t kLBase = 0x1100;
constexpr char32_t kVBase = 0x1161;
constexpr char32_t kTBase = 0x11A7;
constexpr char32_t kLCount = 19;
constexpr char32_t kVCount = 21;
constexpr char32_t kTCount = 28;
constexpr char32_t kNCount = kVCount * kTCount;
constexpr char32_t kSCount = kLCount * kNCount;

enum class QuickCheck { kYes, kMaybe, kNo };

// The generator checks that nothing below U+0300 has a combining class or fails the quick check,
// which lets the common letters skip the table.
std::uint8_t combining_class(char32_t cp) {
    return cp < 0x300 ? 0 : code_point_props(cp).combining_class;
}

QuickCheck quick_check(std::u32string_view text) {
    std::uint8_t last = 0;
    QuickCheck result = QuickCheck::kYes;
    for (char32_t cp : text) {
        if (cp < 0x300) {
            last = 0;
            continue;
        }
        const CodePointProps& p = code_point_props(cp);
        if (p.combining_class != 0 && last > p.combining_class)
            return QuickCheck::kNo;
        switch ((p.flags >> 1) & 3) {
            case 1:
                result = QuickCheck::kMaybe;
                break;
            case 2:
                return QuickCheck::kNo;
            default:
                break;
        }
        last = p.combining_class;
    }
    return result;
}

void decompose(char32_t cp, std::u32string& out) {
    if (cp >= kSBase && cp < kSBase + kSCount) {
        const char32_t s = cp - kSBase;
        out.push_back(kLBase + s / kNCount);
        out.push_back(kVBase + (s % kNCount) / kTCount);
        if (s % kTCount != 0)
            out.push_back(kTBase + s % kTCount);
        return;
    }
    if (cp >= 0xC0) {  // the generator checks that nothing below decomposes
        const auto* end = std::end(kDecompositions);
        const auto* it =
            std::lower_bound(std::begin(kDecompositions), end, cp,
                             [](const Decomposition& d, char32_t value) { return d.cp < value; });
        if (it != end && it->cp == cp) {
            out.append(kDecompositionText + it->offset, it->length);
            return;
        }
    }
    out.push_back(cp);
}

// The primary composite of a pair, or 0.
char32_t compose(char32_t first, char32_t second) {
    if (first >= kLBase && first < kLBase + kLCount && second >= kVBase && second < kVBase + kVCount)
        return kSBase + ((first - kLBase) * kVCount + (second - kVBase)) * kTCount;
    if (first >= kSBase && first < kSBase + kSCount && (first - kSBase) % kTCount == 0 && second > kTBase &&
        second < kTBase + kTCount)
        return first + (second - kTBase);
    const auto* end = std::end(kCompositions);
    const auto* it = std::lower_bound(std::begin(kCompositions), end, std::pair{first, second},
                                      [](const Composition& c, const std::pair<char32_t, char32_t>& value) {
                                          return std::pair{c.first, c.second} < value;
                                      });
    return it != end && it->first == first && it->second == second ? it->composite : 0;
}

}  // namespace

const CodePointProps& code_point_props(char32_t cp) {
    if (cp >= 0x110000)
        cp = 0xFFFF;  // not a code point: answer as for a noncharacter
    const std::size_t block = kPropsBlockIndex[cp / kPropsBlockSize];
    return kPropsRecords[kPropsBlocks[block * kPropsBlockSize + cp % kPropsBlockSize]];
}

std::string_view unicode_data_version() {
    return kUnicodeDataVersion;
}

std::u32string to_nfc(std::u32string text) {
    if (quick_check(text) == QuickCheck::kYes)
        return text;

    std::u32string d;
    d.reserve(text.size() + text.size() / 2);
    for (char32_t cp : text) decompose(cp, d);
    const std::size_t n = d.size();
    std::vector<std::uint8_t> classes(n);
    for (std::size_t i = 0; i < n; ++i) classes[i] = combining_class(d[i]);

    // Canonical ordering: each run of non-starters sorted stably by combining class. A sort rather
    // than the textbook exchanges keeps a long run of marks from taking quadratic time.
    std::vector<std::pair<std::uint8_t, char32_t>> run;
    for (std::size_t i = 0; i < n;) {
        if (classes[i] == 0) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < n && classes[j] != 0) ++j;
        if (j - i > 1) {
            run.clear();
            for (std::size_t k = i; k < j; ++k) run.emplace_back(classes[k], d[k]);
            std::stable_sort(run.begin(), run.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (std::size_t k = i; k < j; ++k) {
                classes[k] = run[k - i].first;
                d[k] = run[k - i].second;
            }
        }
        i = j;
    }

    // Canonical composition: each character joins the last starter unless something between them
    // blocks it (a character of the same or a higher class, or any starter).
    if (n == 0)
        return d;
    std::size_t starter = 0;
    bool have_starter = classes[0] == 0;
    int last_class = have_starter ? 0 : 256;
    std::size_t write = 1;
    for (std::size_t i = 1; i < n; ++i) {
        const char32_t cp = d[i];
        const int cls = classes[i];
        if (have_starter && (last_class < cls || last_class == 0)) {
            const char32_t composite = compose(d[starter], cp);
            if (composite != 0) {
                d[starter] = composite;
                continue;
            }
        }
        if (cls == 0) {
            starter = write;
            have_starter = true;
        }
        last_class = cls;
        d[write++] = cp;
    }
    d.resize(write);
    return d;
}

bool is_nfc(std::u32string_view text) {
    switch (quick_check(text)) {
        case QuickCheck::kYes:
            return true;
        case QuickCheck::kNo:
            return false;
        default:
            return to_nfc(std::u32string(text)) == text;
    }
}

}  // namespace zuva::url::detail
