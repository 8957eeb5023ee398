/*
 * Checks parse_version and compare_versions against tables. Valid texts must split into major,
 * minor, patch and the pre-release and build identifier lists, and print back to the same text;
 * invalid texts must be refused with a message. Ordered pairs must compare lower-first through
 * both compare_versions and the operators, with build identifiers deciding only after everything
 * else, and identical texts must compare equal.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/semver/version.hpp"
#include "support/case_names.hpp"

namespace zuva::semver {
namespace {

using Ids = std::vector<std::string>;

struct Valid {
    const char* text;
    std::uint64_t major, minor, patch;
    Ids pre;
    Ids build;
};

class ValidVersion : public testing::TestWithParam<Valid> {};

// The round trip through to_string must give the text back byte for byte, so identifiers such as
// the build's "001" are kept exactly as written.
TEST_P(ValidVersion, ParsesIntoPartsAndPrintsBack) {
    const Valid& c = GetParam();
    auto v = parse_version(c.text);
    ASSERT_TRUE(v.ok()) << c.text << ": " << v.error().message;
    EXPECT_EQ(v->major, c.major);
    EXPECT_EQ(v->minor, c.minor);
    EXPECT_EQ(v->patch, c.patch);
    EXPECT_EQ(v->pre, c.pre);
    EXPECT_EQ(v->build, c.build);
    EXPECT_EQ(v->to_string(), c.text);
}

// The last two cases mark the number limits: 18446744073709551615, the largest 64-bit unsigned
// value, is accepted as a major, and a numeric pre-release identifier too long for 64 bits is
// still accepted.
INSTANTIATE_TEST_SUITE_P(
    Table, ValidVersion,
    testing::Values(Valid{"0.2.1", 0, 2, 1, {}, {}}, Valid{"0.0.0", 0, 0, 0, {}, {}},
                    Valid{"1.2.3-alpha", 1, 2, 3, {"alpha"}, {}},
                    Valid{"1.0.0-alpha.1", 1, 0, 0, {"alpha", "1"}, {}},
                    Valid{"1.0.0-0.3.7", 1, 0, 0, {"0", "3", "7"}, {}},
                    Valid{"1.0.0-x.7.z.92", 1, 0, 0, {"x", "7", "z", "92"}, {}},
                    Valid{"1.0.0-x-y-z.--", 1, 0, 0, {"x-y-z", "--"}, {}},
                    Valid{"1.0.0-alpha+001", 1, 0, 0, {"alpha"}, {"001"}},
                    Valid{"1.0.0+20130313144700", 1, 0, 0, {}, {"20130313144700"}},
                    Valid{"1.0.0-beta+exp.sha.5114f85", 1, 0, 0, {"beta"}, {"exp", "sha", "5114f85"}},
                    Valid{"1.0.0+21AF26D3----117B344092BD", 1, 0, 0, {}, {"21AF26D3----117B344092BD"}},
                    Valid{"1.0.0-0A.is.legal", 1, 0, 0, {"0A", "is", "legal"}, {}},
                    Valid{"1.0.0-00a", 1, 0, 0, {"00a"}, {}},
                    Valid{"1.0.0-rc.1+build.1-x", 1, 0, 0, {"rc", "1"}, {"build", "1-x"}},
                    Valid{"18446744073709551615.0.0", 18446744073709551615ULL, 0, 0, {}, {}},
                    Valid{"1.0.0-99999999999999999999999", 1, 0, 0, {"99999999999999999999999"}, {}}),
    [](const ::testing::TestParamInfo<Valid>& p) {
        return ::zuva::test::indexed_case_name(p.index, p.param.text);
    });

class InvalidVersion : public testing::TestWithParam<const char*> {};

TEST_P(InvalidVersion, IsRefused) {
    auto v = parse_version(GetParam());
    // The streamed text is only evaluated when the expectation fails, that is when v is ok, so
    // v->to_string() is never reached on an error.
    EXPECT_FALSE(v.ok()) << GetParam() << " parsed as " << v->to_string();
    if (!v.ok()) {
        EXPECT_FALSE(v.error().message.empty());
    }
}

// One past the 64-bit maximum is refused as a major, as is an over-long minor. Leading zeros are
// refused in the three numbers and in a numeric pre-release identifier such as "1.2.3-01", though
// "1.0.0-00a" is accepted as alphanumeric; empty identifiers, a trailing newline and surrounding
// spaces are all refused.
INSTANTIATE_TEST_SUITE_P(Table, InvalidVersion,
                         testing::Values("", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.03", "v1.2.3",
                                         " 1.2.3", "1.2.3 ", "1.2.3-", "1.2.3+", "1.2.3-+b", "1.2.3-a..b",
                                         "1.2.3-a.", "1.2.3+b..c", "1.2.3-01", "1.2.3-a.00", "1.2.3-a_b",
                                         "1.2.3+b!", "1.2.3-é", "-1.2.3", "1.-2.3", "+1.2.3", "1..3",
                                         ".1.2.3", "1.2.3.", "18446744073709551616.0.0",
                                         "1.99999999999999999999.0", "1.2.3\n", "1.2.x"),
                         ::zuva::test::PrintedCaseName{});

struct Ordered {
    const char* lower;
    const char* higher;
};

class Precedence : public testing::TestWithParam<Ordered> {};

TEST_P(Precedence, LowerComesFirst) {
    const auto a = parse_version(GetParam().lower);
    const auto b = parse_version(GetParam().higher);
    ASSERT_TRUE(a.ok() && b.ok());
    // Both argument orders are checked, so the comparison must be antisymmetric, not merely
    // negative in one direction.
    EXPECT_LT(compare_versions(*a, *b), 0);
    EXPECT_GT(compare_versions(*b, *a), 0);
    EXPECT_TRUE(*a < *b);
    EXPECT_TRUE(*b > *a);
    EXPECT_FALSE(*a == *b);
}

// Numeric identifiers sort before alphanumeric ones ("1" before "a"), and alphanumeric ones sort
// by byte, so "Z" comes before "a". Numeric identifiers beyond 64 bits still compare as numbers,
// and "+01" sorts before "+1", so build parts of equal value but different text are not equal.
INSTANTIATE_TEST_SUITE_P(
    Table, Precedence,
    testing::Values(
        // The standard's own examples.
        Ordered{"1.0.0", "2.0.0"}, Ordered{"2.0.0", "2.1.0"}, Ordered{"2.1.0", "2.1.1"},
        Ordered{"1.0.0-alpha", "1.0.0"}, Ordered{"1.0.0-alpha", "1.0.0-alpha.1"},
        Ordered{"1.0.0-alpha.1", "1.0.0-alpha.beta"}, Ordered{"1.0.0-alpha.beta", "1.0.0-beta"},
        Ordered{"1.0.0-beta", "1.0.0-beta.2"}, Ordered{"1.0.0-beta.2", "1.0.0-beta.11"},
        Ordered{"1.0.0-beta.11", "1.0.0-rc.1"}, Ordered{"1.0.0-rc.1", "1.0.0"},
        // Numbers are compared as numbers, never as text.
        Ordered{"0.9.0", "0.10.0"}, Ordered{"0.2.1", "0.3.0-beta.1"}, Ordered{"0.2.1", "0.2.2"},
        Ordered{"9.0.0", "10.0.0"}, Ordered{"1.0.0-9", "1.0.0-10"},
        Ordered{"1.0.0-99999999999999999998", "1.0.0-99999999999999999999"}, Ordered{"1.0.0-1", "1.0.0-a"},
        Ordered{"1.0.0-Z", "1.0.0-a"}, Ordered{"18446744073709551614.0.0", "18446744073709551615.0.0"},
        // The build part decides last: no build before any, identifier by identifier.
        Ordered{"1.0.0", "1.0.0+1"}, Ordered{"1.0.0+1", "1.0.0+2"}, Ordered{"1.0.0+2", "1.0.0+10"},
        Ordered{"1.0.0+9", "1.0.0+a"}, Ordered{"1.0.0+a", "1.0.0+a.1"}, Ordered{"1.0.0+01", "1.0.0+1"},
        Ordered{"1.0.0+b.2", "1.0.0+b.10"},
        // ... but never before precedence.
        Ordered{"1.0.0-rc.1+zzz", "1.0.0+aaa"}, Ordered{"1.0.0+999", "1.0.1"}),
    [](const ::testing::TestParamInfo<Ordered>& p) {
        return ::zuva::test::indexed_case_name(p.index,
                                               std::string(p.param.lower) + " before " + p.param.higher);
    });

// Each text is parsed twice; the two values must compare as zero and be ==, with the build part
// included.
TEST(Precedence, EqualOnlyWhenIdentical) {
    for (const char* text : {"0.2.1", "1.0.0-alpha.1", "1.0.0+001", "1.0.0-rc.1+b.7"}) {
        const auto a = parse_version(text);
        const auto b = parse_version(text);
        ASSERT_TRUE(a.ok() && b.ok());
        EXPECT_EQ(compare_versions(*a, *b), 0) << text;
        EXPECT_TRUE(*a == *b) << text;
    }
}

}  // namespace
}  // namespace zuva::semver
