// The grant patterns of the permission tables: "https://" + the web application's host, and
// "https://*." + the maker's domain, against the pages that must and must not match.

#include <gtest/gtest.h>

#include "platform/url/origin_pattern.hpp"
#include "support/case_names.hpp"
#include "unit/url/test_names.hpp"

namespace zuva::url {
namespace {

constexpr const char* kWebAppPattern = "https://app.zuva.example";
constexpr const char* kMakerPattern = "https://*.korvane.example";

struct Case {
    const char* pattern;
    const char* page;
    bool matches;
};

void PrintTo(const Case& c, std::ostream* os) {
    testing::print_name_part(c.pattern, os);
    *os << (c.matches ? "__matches__" : "__not__");
    testing::print_name_part(c.page, os);
}

class GrantPatternTest : public ::testing::TestWithParam<Case> {};

TEST_P(GrantPatternTest, MatchesExactlyTheGrantedPages) {
    const Case& c = GetParam();
    auto pattern = parse_origin_pattern(c.pattern);
    ASSERT_TRUE(pattern.ok()) << pattern.error().message;
    EXPECT_EQ(pattern->matches(std::string_view(c.page)), c.matches) << c.pattern << " vs " << c.page;
    auto page = parse_url(c.page);
    if (page.ok()) {
        EXPECT_EQ(pattern->matches(page.value()), c.matches);
    }
}

INSTANTIATE_TEST_SUITE_P(
    WebApplication, GrantPatternTest,
    ::testing::Values(
        Case{kWebAppPattern, "https://app.zuva.example", true},
        Case{kWebAppPattern, "https://app.zuva.example/", true},
        Case{kWebAppPattern, "https://app.zuva.example/games/42?tab=live#chat", true},
        Case{kWebAppPattern, "https://APP.Zuva.Example/marketplace", true},   // the parser lowers the host
        Case{kWebAppPattern, "https://app.zuva.example:443/", true},          // the default port is dropped
        Case{kWebAppPattern, "https://user:secret@app.zuva.example/", true},  // user info is a wildcard
        Case{kWebAppPattern, "http://app.zuva.example/", false},
        Case{kWebAppPattern, "https://app.zuva.example:8443/", false},
        Case{kWebAppPattern, "https://app.zuva.example./", false},  // trailing dot: another host
        Case{kWebAppPattern, "https://app.zuva.example.evil.example/", false},
        Case{kWebAppPattern, "https://app.zuva.example@evil.example/", false},  // that host is evil.example
        Case{kWebAppPattern, "https://evil.example/app.zuva.example", false},
        Case{kWebAppPattern, "https://sub.app.zuva.example/", false},
        Case{kWebAppPattern, "https://appzzuva.example/", false},
        Case{kWebAppPattern, "wss://app.zuva.example/", false},
        Case{kWebAppPattern, "zuva://app.zuva.example/", false}, Case{kWebAppPattern, "not a url", false}),
    ::zuva::test::PrintedCaseName{});

INSTANTIATE_TEST_SUITE_P(
    MakerSubdomains, GrantPatternTest,
    ::testing::Values(Case{kMakerPattern, "https://www.korvane.example/", true},
                      Case{kMakerPattern, "https://a.b.c.korvane.example/desktop/latest.json", true},
                      Case{kMakerPattern, "https://WWW.KORVANE.EXAMPLE/?q#f", true},
                      Case{kMakerPattern, "https://www.korvane.example:443/", true},
                      Case{kMakerPattern, "https://user@www.korvane.example/", true},
                      Case{kMakerPattern, "https://.korvane.example/",
                           true},  // "*" also matches the empty text
                      Case{kMakerPattern, "https://korvane.example/", false},  // the bare domain
                      Case{kMakerPattern, "http://www.korvane.example/", false},
                      Case{kMakerPattern, "https://www.korvane.example:8443/", false},
                      Case{kMakerPattern, "https://www.korvane.example./", false},
                      Case{kMakerPattern, "https://evilkorvane.example/", false},
                      Case{kMakerPattern, "https://www.korvane.example.evil.example/", false},
                      Case{kMakerPattern, "https://korvane.example.evil.example/", false},
                      Case{kMakerPattern, "https://www.korvane.example@evil.example/", false}),
    ::zuva::test::PrintedCaseName{});

// A path of "/" or none, and an empty query or fragment, widen to "*"; anything else stays exact.
INSTANTIATE_TEST_SUITE_P(
    PathQueryFragment, GrantPatternTest,
    ::testing::Values(Case{"https://app.zuva.example/", "https://app.zuva.example/any/depth?x=1#y", true},
                      Case{"https://app.zuva.example?#", "https://app.zuva.example/p?q#h", true},
                      Case{"https://app.zuva.example/api", "https://app.zuva.example/api", true},
                      Case{"https://app.zuva.example/api", "https://app.zuva.example/api/", false},
                      Case{"https://app.zuva.example/api/*", "https://app.zuva.example/api/v1/x", true},
                      Case{"https://app.zuva.example/?q=1", "https://app.zuva.example/?q=2", false},
                      Case{"https://app.zuva.example/#top", "https://app.zuva.example/#top", true},
                      Case{"https://app.zuva.example/#top", "https://app.zuva.example/#bottom", false},
                      Case{"https://:sub.zuva.example", "https://app.zuva.example/", true},
                      Case{"http{s}?://app.zuva.example", "http://app.zuva.example/", true}),
    ::zuva::test::PrintedCaseName{});

TEST(OriginPattern, KeepsItsTextAndSharesTheCompiledForm) {
    auto pattern = parse_origin_pattern(kMakerPattern);
    ASSERT_TRUE(pattern.ok());
    const OriginPattern copy = pattern.value();  // NOLINT: the copy is the point
    EXPECT_EQ(copy.source(), kMakerPattern);
    EXPECT_TRUE(copy.matches(std::string_view("https://x.korvane.example/")));
}

TEST(OriginPattern, RefusesWhatItCannotCompile) {
    for (const char* text :
         {"", "/relative/path", "app.zuva.example", "https://(app|www).zuva.example",
          "https://app.zuva.example/(\\d+)", "https://{app", "https://app.zuva.example:99999",
          "https://a b.example", "https://:a:a.example"}) {
        auto pattern = parse_origin_pattern(text);
        EXPECT_FALSE(pattern.ok()) << text;
        if (!pattern.ok()) {
            EXPECT_NE(pattern.error().message.find(text), std::string::npos);
        }
    }
}

// Many wildcards against a long page URL: failures are remembered, so this stays quick.
TEST(OriginPattern, ManyWildcardsDoNotBacktrackWithoutBound) {
    auto pattern = parse_origin_pattern("https://app.zuva.example/*a*a*a*a*a*a*a*a*b");
    ASSERT_TRUE(pattern.ok()) << pattern.error().message;
    EXPECT_FALSE(pattern->matches(std::string_view("https://app.zuva.example/" + std::string(400, 'a'))));
    EXPECT_TRUE(
        pattern->matches(std::string_view("https://app.zuva.example/" + std::string(400, 'a') + "b")));
}

}  // namespace
}  // namespace zuva::url
