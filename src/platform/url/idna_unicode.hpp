#pragma once
// The Unicode character properties that IDNA processing reads besides its mapping table, and NFC.
// All of it is generated from one version of the Unicode Character Database (idna_unicode_table.inc,
// by gen_idna_unicode.py), the version of the mapping table, so that no answer depends on whichever
// Unicode version a system library happens to carry.

#include <cstdint>
#include <string>
#include <string_view>

namespace zuva::url::detail {

// Bidi_Class values (UAX #9), by their short names.
enum class BidiClass : std::uint8_t {
    kL,
    kR,
    kAL,
    kEN,
    kES,
    kET,
    kAN,
    kCS,
    kNSM,
    kBN,
    kB,
    kS,
    kWS,
    kON,
    kLRE,
    kLRO,
    kRLE,
    kRLO,
    kPDF,
    kLRI,
    kRLI,
    kFSI,
    kPDI,
};

// Joining_Type values: non-joining, left, right, dual, join-causing, transparent.
enum class JoiningType : std::uint8_t { kU, kL, kR, kD, kC, kT };

struct CodePointProps {
    std::uint8_t combining_class;
    BidiClass bidi;
    JoiningType joining;
    std::uint8_t flags;  // bit 0: General_Category Mark; bits 1-2: NFC_Quick_Check (0 yes, 1 maybe, 2 no)

    bool is_mark() const { return (flags & 1) != 0; }
    bool is_virama() const { return combining_class == 9; }
};

const CodePointProps& code_point_props(char32_t cp);

// The Unicode version of the tables, such as "17.0.0".
std::string_view unicode_data_version();

// Normalization Form C (UAX #15). Time O(n log n) in the length, whatever the text; text already in
// NFC by the quick check is returned as it came.
std::u32string to_nfc(std::u32string text);

// Whether the text is in NFC; the quick check answers most texts without normalising.
bool is_nfc(std::u32string_view text);

}  // namespace zuva::url::detail
