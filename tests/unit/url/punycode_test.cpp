#include <gtest/gtest.h>

#include <random>

#include "platform/url/punycode.hpp"

namespace zuva::url::detail {
namespace {

struct Sample {
    std::u32string text;
    const char* encoded;
};

// Samples from RFC 3492, section 7.1, and a few short ones.
TEST(Punycode, EncodesAndDecodesTheRfcSamples) {
    const Sample samples[] = {
        {U"\u00FC", "tda"},
        {U"b\u00FCcher", "bcher-kva"},
        {U"\u0644\u064A\u0647\u0645\u0627\u0628\u062A\u0643\u0644\u0645\u0648\u0634\u0639\u0631\u0628\u064A"
         U"\u061F",
         "egbpdaj6bu4bxfgehfvwxn"},
        {U"\u4ED6\u4EEC\u4E3A\u4EC0\u4E48\u4E0D\u8BF4\u4E2D\u6587", "ihqwcrb4cv8a8dqg056pqjye"},
        {U"3\u5E74B\u7D44\u91D1\u516B\u5148\u751F", "3B-ww4c5e180e575a65lsy2b"},
        {U"abc", "abc-"},
    };
    for (const auto& s : samples) {
        std::string out;
        ASSERT_TRUE(punycode_encode(s.text, out));
        EXPECT_EQ(out, s.encoded);
        auto back = punycode_decode(s.encoded);
        ASSERT_TRUE(back.has_value()) << s.encoded;
        EXPECT_TRUE(*back == s.text) << s.encoded;
    }
}

TEST(Punycode, RoundTripsRandomLabels) {
    std::mt19937 random(1542);
    std::uniform_int_distribution<int> length(1, 300);
    std::uniform_int_distribution<int> kind(0, 3);
    for (int round = 0; round < 300; ++round) {
        std::u32string text;
        const int n = length(random);
        for (int i = 0; i < n; ++i) {
            switch (kind(random)) {
                case 0:
                    text.push_back(static_cast<char32_t>('a' + random() % 26));
                    break;
                case 1:
                    text.push_back(static_cast<char32_t>(0xE0 + random() % 8));
                    break;
                case 2:
                    text.push_back(static_cast<char32_t>(0x4E00 + random() % 500));
                    break;
                default:
                    text.push_back(static_cast<char32_t>(0x10000 + random() % 0x1000));
                    break;
            }
        }
        std::string encoded;
        ASSERT_TRUE(punycode_encode(text, encoded));
        auto decoded = punycode_decode(encoded);
        ASSERT_TRUE(decoded.has_value()) << encoded;
        EXPECT_TRUE(*decoded == text) << encoded;
    }
}

// A leading "-" is a delimiter only with basic code points before it (RFC 3492, 6.2), so "-tda" and
// "-" fail; "--eha" holds one: "-", then U+00FC.
TEST(Punycode, RefusesInvalidInput) {
    for (const char* bad : {"99999999999", "a-\xC3\xA9", "-!", "zzzzzzzzzzzzzzzzzzzz", "-tda", "-"}) {
        EXPECT_FALSE(punycode_decode(bad).has_value()) << bad;
    }
    auto dash = punycode_decode("--eha");
    ASSERT_TRUE(dash.has_value());
    EXPECT_TRUE(*dash == U"-\u00FC");
}

}  // namespace
}  // namespace zuva::url::detail
