/*
 * Tests compile_window_pattern, a glob matcher over whole window labels. A label matches only in
 * full and with the same case. "*" takes any run, even an empty one, "?" takes exactly one code
 * point, and "[...]" is a class, negated by "!". A backslash makes the next character literal.
 * Each case also checks that source() gives back the pattern text unchanged. Malformed patterns
 * must fail to compile, and a pattern with many stars must still finish quickly.
 */
#include <gtest/gtest.h>

#include "platform/url/window_pattern.hpp"
#include "support/case_names.hpp"
#include "unit/url/test_names.hpp"

namespace zuva::url {
namespace {

struct Case {
    const char* pattern;
    const char* label;
    bool matches;
};

// Gives gtest a readable form of a case: the pattern, then "__matches__" or "__not__", then the
// label.
void PrintTo(const Case& c, std::ostream* os) {
    testing::print_name_part(c.pattern, os);
    *os << (c.matches ? "__matches__" : "__not__");
    testing::print_name_part(c.label, os);
}

class WindowPatternTest : public ::testing::TestWithParam<Case> {};

TEST_P(WindowPatternTest, MatchesWholeLabelsCaseSensitively) {
    const Case& c = GetParam();
    auto pattern = compile_window_pattern(c.pattern);
    ASSERT_TRUE(pattern.ok()) << pattern.error().message;
    EXPECT_EQ(pattern->matches(c.label), c.matches) << c.pattern << " vs " << c.label;
    EXPECT_EQ(pattern->source(), c.pattern);
}

// Points to note in the table: "?" against "é" needs one wildcard to take a two-byte code point,
// and in "[]]" a "]" right after "[" is a class member, not the close.
INSTANTIATE_TEST_SUITE_P(
    Labels, WindowPatternTest,
    ::testing::Values(Case{"main", "main", true}, Case{"main", "Main", false}, Case{"main", "main2", false},
                      Case{"main", "mai", false}, Case{"main", "", false}, Case{"main", " main", false},
                      Case{"*", "", true}, Case{"*", "anything", true}, Case{"main-*", "main-1", true},
                      Case{"main-*", "main", false}, Case{"*-view", "a-b-view", true},
                      Case{"m?in", "main", true}, Case{"m?in", "min", false}, Case{"a*b*c", "abbbcbc", true},
                      Case{"a*b*c", "abbbcb", false}, Case{"[a-c]x", "bx", true}, Case{"[a-c]x", "dx", false},
                      Case{"[!a-c]x", "dx", true}, Case{"[!a-c]x", "ax", false}, Case{"[]]", "]", true},
                      Case{"\\*", "*", true}, Case{"\\*", "a", false}, Case{"?", "é", true},
                      Case{"fenêtre", "fenêtre", true}),
    ::zuva::test::PrintedCaseName{});

// An unclosed class, a trailing lone backslash, a reversed range and a bare "[" are each refused.
TEST(WindowPattern, RefusesMalformedPatterns) {
    for (const char* text : {"[abc", "abc\\", "[z-a]", "["})
        EXPECT_FALSE(compile_window_pattern(text).ok()) << text;
}

TEST(WindowPattern, ManyStarsStayLinear) {
    // Backtracking over every star would take exponential time here.
    auto pattern = compile_window_pattern("*a*a*a*a*a*a*a*a*a*a*b");
    ASSERT_TRUE(pattern.ok());
    // A run of 5000 'a' with no 'b' must come back as no match, not hang.
    EXPECT_FALSE(pattern->matches(std::string(5000, 'a')));
}

}  // namespace
}  // namespace zuva::url
