/*
 * Checks, case by case, that to_valid_utf8 leaves well-formed UTF-8 untouched, an embedded NUL
 * included, and turns each maximal ill-formed subpart into one U+FFFD. The expected outputs count
 * the replacements: above_max turns four bytes into four replacements, while truncated_three turns
 * two bytes into a single one and then keeps the following "a" as it is.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/net/http_client.hpp"

namespace zuva::net {
namespace {

struct Utf8Case {
    const char* name;
    std::string input;
    std::string expected;
};

// Lets gtest print a case by its name rather than by the raw, often ill-formed, bytes of its
// strings.
void PrintTo(const Utf8Case& c, std::ostream* os) {
    *os << c.name;
}

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

class ToValidUtf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(ToValidUtf8, ReplacesEachMaximalSubpart) {
    EXPECT_EQ(to_valid_utf8(GetParam().input), GetParam().expected);
}

// Each test is named after its case's name field, so those names must stay unique and made only of
// letters, digits and underscores.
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

}  // namespace
}  // namespace zuva::net
