#include <gtest/gtest.h>

#include "platform/url/form_urlencoded.hpp"
#include "support/case_names.hpp"
#include "unit/url/test_names.hpp"

namespace zuva::url {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct ParseCase {
    const char* query;
    Pairs pairs;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << "query_";
    testing::print_name_part(c.query, os);
}

class QueryPairsTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(QueryPairsTest, ParsesLikeTheStandard) {
    EXPECT_EQ(url_query_pairs(GetParam().query), GetParam().pairs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QueryPairsTest,
    ::testing::Values(ParseCase{"", {}}, ParseCase{"&&&", {}}, ParseCase{"ok", {{"ok", ""}}},
                      ParseCase{"ok=", {{"ok", ""}}}, ParseCase{"=v", {{"", "v"}}},
                      ParseCase{"a=b=c", {{"a", "b=c"}}}, ParseCase{"a=1&&b=2&", {{"a", "1"}, {"b", "2"}}},
                      ParseCase{"token=1&token=2", {{"token", "1"}, {"token", "2"}}},
                      ParseCase{"t=a+b%2Bc", {{"t", "a b+c"}}}, ParseCase{"t=%41%zz%4", {{"t", "A%zz%4"}}},
                      ParseCase{"t=%FF%C3", {{"t", "\xEF\xBF\xBD\xEF\xBF\xBD"}}},
                      ParseCase{"t=%C3%A9", {{"t", "\xC3\xA9"}}}, ParseCase{"%26=%3D", {{"&", "="}}},
                      ParseCase{"t=it's", {{"t", "it's"}}}),
    ::zuva::test::PrintedCaseName{});

TEST(QueryPairs, OfAParsedUrl) {
    auto url = parse_url("zuva://auth/callback?token=abc%20def&x#frag=1");
    ASSERT_TRUE(url.ok());
    EXPECT_EQ(url_query_pairs(url.value()), (Pairs{{"token", "abc def"}, {"x", ""}}));
    auto bare = parse_url("zuva://auth/linked");
    ASSERT_TRUE(bare.ok());
    EXPECT_TRUE(url_query_pairs(bare.value()).empty());
}

TEST(FormUrlencode, KeepsOnlyTheUnreservedBytes) {
    EXPECT_EQ(form_urlencode("aZ09*-._"), "aZ09*-._");
    EXPECT_EQ(form_urlencode("a b+c&d=e/f?~!'()"), "a+b%2Bc%26d%3De%2Ff%3F%7E%21%27%28%29");
    EXPECT_EQ(form_urlencode("\xC3\xA9\n"), "%C3%A9%0A");
    EXPECT_EQ(form_urlencode_pairs({{"token", "a b"}, {"", ""}, {"k", "%"}}), "token=a+b&=&k=%25");
    EXPECT_EQ(form_urlencode_pairs({}), "");
}

TEST(FormUrlencode, RoundTripsThroughTheParser) {
    const Pairs pairs = {{"name with space", "va=lue&more"}, {"ü", "+%"}};
    EXPECT_EQ(url_query_pairs(form_urlencode_pairs(pairs)), pairs);
}

}  // namespace
}  // namespace zuva::url
