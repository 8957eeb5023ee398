// What callers read off a ParsedUrl beyond the conformance data: nulls versus empties, the raw
// accessors, bytes that are not UTF-8, and hostile input.

#include <gtest/gtest.h>

#include "platform/url/url.hpp"

namespace zuva::url {
namespace {

TEST(ParsedUrl, ComponentsOfASpecialUrl) {
    auto url = parse_url("HTTPS://u:p@API.zuva.example:8443/api/auth/steam?a=1#top");
    ASSERT_TRUE(url.ok());
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_EQ(url->username(), "u");
    EXPECT_EQ(url->password(), "p");
    EXPECT_EQ(url->host_text(), "api.zuva.example");
    EXPECT_EQ(url->host_kind(), HostKind::kDomain);
    EXPECT_EQ(url->port(), std::optional<std::uint16_t>(8443));
    EXPECT_EQ(url->path_text(), "/api/auth/steam");
    EXPECT_EQ(url->query(), std::optional<std::string_view>("a=1"));
    EXPECT_EQ(url->fragment(), std::optional<std::string_view>("top"));
    EXPECT_EQ(url->href(), "https://u:p@api.zuva.example:8443/api/auth/steam?a=1#top");
    EXPECT_FALSE(url->has_opaque_path());
}

TEST(ParsedUrl, NullAndEmptyDiffer) {
    auto empty = parse_url("https://example.com:443/?#");
    ASSERT_TRUE(empty.ok());
    EXPECT_FALSE(empty->port().has_value());
    EXPECT_EQ(empty->query(), std::optional<std::string_view>(""));
    EXPECT_EQ(empty->fragment(), std::optional<std::string_view>(""));
    EXPECT_EQ(empty->search(), "");
    EXPECT_EQ(empty->hash(), "");
    EXPECT_EQ(empty->href(), "https://example.com/?#");

    auto none = parse_url("mailto:someone@example.com");
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none->host_text().has_value());
    EXPECT_FALSE(none->query().has_value());
    EXPECT_FALSE(none->fragment().has_value());
    EXPECT_TRUE(none->has_opaque_path());
    EXPECT_EQ(none->path_text(), "someone@example.com");

    auto empty_host = parse_url("zuva:///callback");
    ASSERT_TRUE(empty_host.ok());
    EXPECT_EQ(empty_host->host_text(), std::optional<std::string>(""));
}

TEST(ParsedUrl, DeepLinkHostKeepsItsCase) {
    auto url = parse_url("zuva://Auth/callback?token=x");
    ASSERT_TRUE(url.ok());
    EXPECT_EQ(url->host_text(), "Auth");
    EXPECT_EQ(url->host_kind(), HostKind::kOpaque);
}

TEST(ParsedUrl, ResolvesAgainstABase) {
    auto base = parse_url("https://app.zuva.example/games/list?x#y");
    ASSERT_TRUE(base.ok());
    struct Case {
        const char* input;
        const char* href;
    };
    for (const Case& c : {Case{"../auth/steam?token=1", "https://app.zuva.example/auth/steam?token=1"},
                          Case{"?q", "https://app.zuva.example/games/list?q"},
                          Case{"#z", "https://app.zuva.example/games/list?x#z"},
                          Case{"//other.example", "https://other.example/"},
                          Case{"/a/./b/../c", "https://app.zuva.example/a/c"}}) {
        auto url = parse_url(c.input, &base.value());
        ASSERT_TRUE(url.ok()) << c.input;
        EXPECT_EQ(url->href(), c.href);
    }
}

// Bytes that are not UTF-8 read as U+FFFD, so the result is the same as for that text.
TEST(ParsedUrl, InvalidUtf8ReadsAsReplacementCharacter) {
    auto url = parse_url(
        "https://example.com/a\xFF"
        "b?\xC3#\xE2\x82");
    ASSERT_TRUE(url.ok());
    EXPECT_EQ(url->href(), "https://example.com/a%EF%BF%BDb?%EF%BF%BD#%EF%BF%BD");
    EXPECT_FALSE(parse_url("https://exa\xFFmple.com/").ok());  // U+FFFD is not allowed in a domain
}

TEST(ParsedUrl, HostileInputFailsOrParsesWithoutThrowing) {
    const std::string cases[] = {
        std::string("\0", 1),
        std::string(100000, '/'),
        "http://" + std::string(100000, '['),
        "http://[" + std::string(50000, ':') + "]",
        "https://" + std::string(20000, '.') + "1",
        "https://0x" + std::string(50000, 'f'),
        "https://" + std::string(30000, '9'),
        "http://a:" + std::string(10000, '9'),
        "file:" + std::string(20000, '\\'),
        std::string(30000, '\x01') + "a:" + std::string(3, '\x7f'),
        "https://xn--" + std::string(10000, 'a'),
        "https://\xE2\x80\x8D" + std::string(10000, 'a'),
    };
    for (const auto& input : cases) {
        auto url = parse_url(input);
        if (url.ok()) {
            auto again = parse_url(url->href());
            ASSERT_TRUE(again.ok());
            EXPECT_EQ(again->href(), url->href());
        }
    }
}

TEST(ParsedUrl, OriginOfEachKind) {
    EXPECT_EQ(parse_url("https://example.com:443/x")->origin(), "https://example.com");
    EXPECT_EQ(parse_url("ws://example.com:81/")->origin(), "ws://example.com:81");
    EXPECT_EQ(parse_url("file:///tmp/x")->origin(), "null");
    EXPECT_EQ(parse_url("zuva://auth/linked")->origin(), "null");
    EXPECT_EQ(parse_url("blob:https://example.com/uuid")->origin(), "https://example.com");
    EXPECT_EQ(parse_url("blob:zuva://auth/x")->origin(), "null");
}

// The record keeps 32-bit offsets; longer input is refused, not misparsed.
TEST(ParsedUrl, RefusesInputPastTheSizeLimit) {
    const std::string huge = "https://example.com/" + std::string(kMaxInputBytes, 'a');
    EXPECT_FALSE(parse_url(huge).ok());
}

}  // namespace
}  // namespace zuva::url
