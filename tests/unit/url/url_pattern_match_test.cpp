// URL Pattern matching below exec: a component's pattern against its text as given, which may hold
// any code point. The standard's expressions work on code points (flag "u"), and matching is linear in
// the text, so inputs of a megabyte and patterns that backtrack badly finish, without deep recursion.

#include <gtest/gtest.h>

#include <string>

#include "platform/url/url_pattern.hpp"
#include "unit/url/test_names.hpp"

namespace zuva::url::pattern {
namespace {

using Groups = std::vector<std::pair<std::string, std::optional<std::string>>>;

ComponentPattern compile_component(Component component, const std::string& text) {
    Init init;
    init[static_cast<std::size_t>(Component::kProtocol)] = "https";
    init[static_cast<std::size_t>(component)] = text;
    auto compiled = compile(std::move(init));
    EXPECT_TRUE(compiled.ok()) << text << ": " << (compiled.ok() ? "" : compiled.error().message);
    return compiled.ok() ? compiled->component(component) : ComponentPattern();
}

struct CodePointCase {
    Component component;
    const char* pattern;
    const char* input;
    bool matches;
    Groups groups;
};

void PrintTo(const CodePointCase& c, std::ostream* os) {
    *os << kComponentNames[static_cast<std::size_t>(c.component)] << "_";
    testing::print_name_part(c.pattern, os);
    *os << (c.matches ? "__matches__" : "__not__");
    testing::print_name_part(c.input, os);
}

class CodePointTest : public ::testing::TestWithParam<CodePointCase> {};

TEST_P(CodePointTest, WildcardsTakeWholeCodePoints) {
    const CodePointCase& c = GetParam();
    const ComponentPattern pattern = compile_component(c.component, c.pattern);
    Groups groups;
    EXPECT_EQ(pattern.match(c.input, &groups), c.matches) << c.pattern << " vs " << c.input;
    EXPECT_EQ(pattern.match(c.input), c.matches) << c.pattern << " vs " << c.input << " without groups";
    if (c.matches) {
        EXPECT_EQ(groups, c.groups);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CodePointTest,
    ::testing::Values(
        // One code point cannot feed two segment wildcards; a byte-wise matcher split "é" in two.
        CodePointCase{Component::kPathname, "/:a:b", "/\u00E9", false, {}},
        CodePointCase{Component::kPathname, "/:a:b", "/\u00E9a", true, {{"a", "\u00E9"}, {"b", "a"}}},
        CodePointCase{Component::kSearch, ":a:b", "\U0001F600x", true, {{"a", "\U0001F600"}, {"b", "x"}}},
        CodePointCase{Component::kPathname, "/*", "/\u00E9", true, {{"0", "\u00E9"}}},
        // "." is any code point but a line terminator, as in the standard's expressions.
        CodePointCase{Component::kPathname, "/*", "/a\nb", false, {}},
        CodePointCase{Component::kSearch, "*", "a\u2028b", false, {}},
        CodePointCase{Component::kSearch, "*", "a\rb", false, {}},
        // "[^]" of a component without a delimiter does take line terminators.
        CodePointCase{Component::kSearch, ":q", "a\nb", true, {{"q", "a\nb"}}},
        // Text that is not UTF-8 holds no code points to match: a clear no.
        CodePointCase{Component::kPathname, "/*", "/\xC3", false, {}},
        CodePointCase{Component::kSearch, "*", "\xFF", false, {}}));

std::string repeat(std::string_view unit, std::size_t bytes) {
    std::string text;
    text.reserve(bytes + unit.size());
    while (text.size() < bytes) text += unit;
    return text;
}

struct ShapeCase {
    const char* pattern;
    std::string input;
    bool matches;
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
    testing::print_name_part(c.pattern, os);
    *os << "__" << c.input.size() << "_bytes";
}

class AdversarialShapeTest : public ::testing::TestWithParam<ShapeCase> {};

// These once took quadratic or exponential time, or overflowed the stack; a regression shows as a
// hang or a crash here, and as time per byte in bench/url.
TEST_P(AdversarialShapeTest, FinishesWithTheStandardsAnswer) {
    const ShapeCase& c = GetParam();
    const ComponentPattern pattern = compile_component(Component::kPathname, c.pattern);
    Groups groups;
    EXPECT_EQ(pattern.match(c.input), c.matches);
    EXPECT_EQ(pattern.match(c.input, &groups), c.matches);
}

INSTANTIATE_TEST_SUITE_P(Table, AdversarialShapeTest,
                         ::testing::Values(ShapeCase{"/*/*.json", "/" + repeat("a", 100000), false},
                                           ShapeCase{"/*/*.json", repeat("/a", 100000) + ".json", true},
                                           ShapeCase{"/*+.json", repeat("/", 100000), false},
                                           ShapeCase{"/*+.json", repeat("/", 100000) + "x.json", true},
                                           ShapeCase{"/:path*", repeat("/a", 150000), true},
                                           ShapeCase{"/:path*", repeat("/a", 150000) + "//", false},
                                           ShapeCase{"{/:a}*{/:b}+", repeat("/ab", 1 << 20), true}));

TEST(AdversarialShape, RepeatedGroupCapturesTheWholeRun) {
    const ComponentPattern pattern = compile_component(Component::kPathname, "/:path*");
    const std::string input = repeat("/seg", 150000);
    Groups groups;
    ASSERT_TRUE(pattern.match(input, &groups));
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].second, input.substr(1));
}

// Matching with groups costs time growing with the square of the groups, so one component holds at
// most kMaxGroups of them.
TEST(GroupBound, AComponentHoldsAtMostTheBoundOfGroups) {
    auto pathname_of = [](std::size_t groups) {
        std::string text;
        for (std::size_t i = 0; i < groups; ++i) text += "/:g" + std::to_string(i);
        Init init;
        init[static_cast<std::size_t>(Component::kProtocol)] = "https";
        init[static_cast<std::size_t>(Component::kPathname)] = text;
        return compile(std::move(init));
    };
    auto largest = pathname_of(kMaxGroups);
    ASSERT_TRUE(largest.ok()) << largest.error().message;
    Groups groups;
    EXPECT_TRUE(largest->component(Component::kPathname).match(repeat("/a", 2 * kMaxGroups), &groups));
    EXPECT_EQ(groups.size(), kMaxGroups);
    EXPECT_FALSE(pathname_of(kMaxGroups + 1).ok());
    // The same bound through a constructor string, as the grants are written.
    auto wildcards = parse_constructor_string("https://example.com" + repeat("/*", 2 * (kMaxGroups + 1)));
    ASSERT_TRUE(wildcards.ok()) << wildcards.error().message;
    EXPECT_FALSE(compile(std::move(wildcards).value()).ok());
}

}  // namespace
}  // namespace zuva::url::pattern
