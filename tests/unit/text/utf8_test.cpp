// The shared UTF-8 code: replacement of maximal ill-formed subparts, validity, the unit decoder, the
// scalar decode and the encoder.

#include "platform/text/utf8.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace zuva::text {
namespace {

struct Utf8Case {
    const char* name;
    std::string input;
    std::string expected;
};

void PrintTo(const Utf8Case& c, std::ostream* os) {
    *os << c.name;
}

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

class ToValidUtf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(ToValidUtf8, ReplacesEachMaximalSubpart) {
    EXPECT_EQ(to_valid_utf8(GetParam().input), GetParam().expected);
}

// Every way of reading the bytes agrees with the replacement: the validity check, the scalar decode
// and the callback decode.
TEST_P(ToValidUtf8, EveryReadingAgrees) {
    const Utf8Case& c = GetParam();
    EXPECT_EQ(is_valid_utf8(c.input), c.input == c.expected);
    EXPECT_EQ(to_utf8(to_u32string(c.input)), c.expected);
    std::string emitted;
    decode_utf8(c.input, [&emitted](char32_t scalar) { append_utf8(emitted, scalar); });
    EXPECT_EQ(emitted, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ToValidUtf8,
    ::testing::Values(
        Utf8Case{"empty", "", ""}, Utf8Case{"ascii", R"({"state":"green"})", R"({"state":"green"})"},
        Utf8Case{"nul_kept", std::string("a\0b", 3), std::string("a\0b", 3)},
        Utf8Case{"valid_multibyte", "\xC3\xA9\xE2\x80\x94\xF0\x9F\x98\x80",
                 "\xC3\xA9\xE2\x80\x94\xF0\x9F\x98\x80"},
        Utf8Case{"lone_continuation", "a\x80z", "a" + R + "z"},
        Utf8Case{"ff_byte",
                 "a\xFF"
                 "b",
                 "a" + R + "b"},
        Utf8Case{"overlong_c0", "\xC0\xAF", R + R}, Utf8Case{"overlong_e0", "\xE0\x80\xAF", R + R + R},
        Utf8Case{"surrogate", "\xED\xA0\x80", R + R + R},
        Utf8Case{"above_max", "\xF4\x90\x80\x80", R + R + R + R}, Utf8Case{"f5_lead", "\xF5\x80", R + R},
        // A truncated sequence is one maximal subpart: one replacement, and the next byte starts anew.
        Utf8Case{"truncated_three",
                 "\xE2\x82"
                 "a",
                 R + "a"},
        Utf8Case{"truncated_four",
                 "\xF0\x9F\x98"
                 "a",
                 R + "a"},
        Utf8Case{"truncated_at_end", "ok\xF0\x9F\x98", "ok" + R},
        Utf8Case{"lead_after_lead", "\xE2\xE2\x82\xAC", R + "\xE2\x82\xAC"},
        // The Unicode standard's own example (Table 3-8).
        Utf8Case{"unicode_table_3_8", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
                 "a" + R + R + R + "b" + R + "c" + R + R + "d"}),
    [](const ::testing::TestParamInfo<Utf8Case>& param) { return std::string(param.param.name); });

TEST(Utf8, ValidityFollowsTheDecoder) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"", true},
        {"plain", true},
        {"\xc3\xa9", true},
        {"\xef\xbf\xbd", true},
        {"\xf4\x8f\xbf\xbf", true},
        {"\xc3", false},
        {"\xc0\x80", false},
        {"\xed\xbf\xbf", false},
        {"\xf8\x88\x80\x80\x80", false},
        {"\x80", false},
        {"a\xff", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(to_valid_utf8(c.bytes) == c.bytes, c.valid) << ::testing::PrintToString(c.bytes);
    }
}

// One unit from the start of the bytes: a scalar with its length, or the length of the maximal
// subpart (the byte that ends it is not part of it).
TEST(Utf8, UnitTakesTheScalarOrTheMaximalSubpart) {
    struct Case {
        std::string bytes;
        char32_t scalar;
        std::size_t length;
        bool well_formed;
    };
    const std::vector<Case> cases = {
        {"a\x80", U'a', 1, true},
        {"\xC3\xA9x", U'\u00E9', 2, true},
        {"\xE2\x82\xAC", U'\u20AC', 3, true},
        {"\xF0\x9F\x98\x80", U'\U0001F600', 4, true},
        {"\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4, true},
        {"\x80", kReplacementCharacter, 1, false},
        {"\xC1\xBF", kReplacementCharacter, 1, false},
        {"\xE0\x9F\x80", kReplacementCharacter, 1, false},  // overlong: the second byte is out of range
        {"\xED\xA0\x80", kReplacementCharacter, 1, false},  // surrogate
        {"\xF4\x90\x80\x80", kReplacementCharacter, 1, false},
        {"\xE2\x82", kReplacementCharacter, 2, false},  // cut short by the end
        {"\xF0\x9F\x98"
         "a",
         kReplacementCharacter, 3, false},
    };
    for (const Case& c : cases) {
        const Utf8Unit unit = decode_utf8_unit(c.bytes, 0);
        EXPECT_EQ(unit.scalar, c.scalar) << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(unit.length, c.length) << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(unit.well_formed, c.well_formed) << ::testing::PrintToString(c.bytes);
    }
    static_assert(decode_utf8_unit("\xE2\x82\xAC", 0).scalar == U'\u20AC');
}

// The encoder at each boundary of the UTF-8 lengths, read back by the decoder.
TEST(Utf8, EncodesEachLengthAndReadsBack) {
    const std::u32string scalars = {U'\0',     U'\x7F',   U'\x80',   U'\u07FF',     U'\u0800',
                                    U'\uD7FF', U'\uE000', U'\uFFFF', U'\U00010000', U'\U0010FFFF'};
    const std::string encoded = to_utf8(scalars);
    EXPECT_EQ(encoded, std::string("\x00\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80"
                                   "\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
                                   26));
    EXPECT_TRUE(is_valid_utf8(encoded));
    EXPECT_EQ(to_u32string(encoded), scalars);
}

// ASCII is skipped a word at a time: a bad byte or a multi-byte scalar at any place in a long text,
// word boundaries included, is still seen.
TEST(Utf8, LongTextIsReadAtEveryOffset) {
    const std::string ascii(40, 'a');
    for (std::size_t at = 0; at <= ascii.size(); ++at) {
        const std::string bad = ascii.substr(0, at) + "\xFF" + ascii.substr(at);
        EXPECT_FALSE(is_valid_utf8(bad)) << at;
        EXPECT_EQ(to_valid_utf8(bad), ascii.substr(0, at) + R + ascii.substr(at)) << at;
        const std::string good = ascii.substr(0, at) + "\xE2\x82\xAC" + ascii.substr(at);
        EXPECT_TRUE(is_valid_utf8(good)) << at;
        EXPECT_EQ(to_valid_utf8(good), good) << at;
    }
}

}  // namespace
}  // namespace zuva::text
