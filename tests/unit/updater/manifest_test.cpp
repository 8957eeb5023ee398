/*
 * Checks parse_manifest for a running version of 0.2.1. A table of bodies read with the Windows
 * keys each expects failure, no update (ok with an empty optional), or an update with a given
 * version and download URL. Further tests check the release data that is kept, the keys
 * platform_keys gives per target, the entry a Linux build picks, and which texts
 * is_rfc3339_date_time accepts.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <optional>
#include <string>
#include <vector>

#include "platform/updater/manifest.hpp"
#include "platform/updater/rfc3339.hpp"
#include "platform/updater/update_target.hpp"
#include "support/case_names.hpp"

namespace zuva::updater {
namespace {

// The fixed running version every outcome is judged against; a manifest version must rank strictly
// above it to count as Found.
semver::Version running() {
    return semver::parse_version("0.2.1").value();
}

// The table below is the Windows build's: its keys are "windows-x86_64-nsis", "windows-x86_64".
const std::vector<std::string>& windows_keys() {
    // Built once, on the first call. The order puts the NSIS key first, and the both_keys case
    // shows that key wins even when it is listed second.
    static const std::vector<std::string> keys = platform_keys({TargetSystem::Windows, "x86_64"});
    return keys;
}

constexpr const char* kNsisEntry =
    R"("windows-x86_64-nsis": {"url": "https://dl.example/nsis.exe", "signature": "sig-nsis"})";
constexpr const char* kPlainEntry =
    R"("windows-x86_64": {"url": "https://dl.example/plain.exe", "signature": "sig-plain"})";

// For example, manifest_with(R"("version": "0.3.0")") gives {"version": "0.3.0", "platforms":
// {<NSIS entry>}}. version_member may hold several members, and rest, placed after the platforms
// object, needs its own leading comma.
std::string manifest_with(const std::string& version_member, const std::string& rest = "") {
    return "{" + version_member + R"(, "platforms": {)" + kNsisEntry + "}" + rest + "}";
}

// An array nested `levels` deep.
std::string nested(std::size_t levels) {
    // nested(2) is "[[]]", and a depth of 0 gives an empty string.
    return std::string(levels, '[') + std::string(levels, ']');
}

// version and url are read only for Found; the version is the one expected after any "v" prefix is
// dropped.
struct Case {
    const char* label;
    std::string body;
    enum { Fails, NoUpdate, Found } outcome;
    const char* version = "";  // recorded version when found
    const char* url = "";
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.label;
}

class ManifestRules : public testing::TestWithParam<Case> {};

TEST_P(ManifestRules, GiveTheSpecifiedOutcome) {
    const Case& c = GetParam();
    const auto result = parse_manifest(c.body, running(), windows_keys());
    switch (c.outcome) {
        case Case::Fails:
            EXPECT_FALSE(result.ok()) << c.body;
            break;
        case Case::NoUpdate:
            // result.error() is only streamed when the assertion fails, that is when result is not
            // ok.
            ASSERT_TRUE(result.ok()) << result.error().message;
            EXPECT_FALSE(result->has_value());
            break;
        case Case::Found:
            ASSERT_TRUE(result.ok()) << result.error().message;
            ASSERT_TRUE(result->has_value());
            EXPECT_EQ((*result)->version, c.version);
            EXPECT_EQ((*result)->download_url, c.url);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ManifestRules,
    testing::Values(
        Case{"newer", manifest_with(R"("version": "0.3.0")"), Case::Found, "0.3.0",
             "https://dl.example/nsis.exe"},
        Case{"one_v", manifest_with(R"("version": "v0.3.0")"), Case::Found, "0.3.0",
             "https://dl.example/nsis.exe"},
        Case{"two_v", manifest_with(R"("version": "vv0.3.0")"), Case::Found, "0.3.0",
             "https://dl.example/nsis.exe"},
        Case{"upper_V_is_no_prefix", manifest_with(R"("version": "V0.3.0")"), Case::Fails},
        Case{"name_instead", manifest_with(R"("name": "0.4.0")"), Case::Found, "0.4.0",
             "https://dl.example/nsis.exe"},
        Case{"version_before_name", manifest_with(R"("version": "0.4.0", "name": "junk")"), Case::Found,
             "0.4.0", "https://dl.example/nsis.exe"},
        Case{"equal", manifest_with(R"("version": "0.2.1")"), Case::NoUpdate},
        Case{"lower_patch", manifest_with(R"("version": "0.2.0")"), Case::NoUpdate},
        Case{"lower_minor", manifest_with(R"("version": "0.1.9")"), Case::NoUpdate},
        Case{"pre_release_of_next", manifest_with(R"("version": "0.3.0-beta.1")"), Case::Found,
             "0.3.0-beta.1", "https://dl.example/nsis.exe"},
        Case{"pre_release_of_running", manifest_with(R"("version": "0.2.1-rc.1")"), Case::NoUpdate},
        Case{"build_part_only", manifest_with(R"("version": "0.2.1+7")"), Case::Found, "0.2.1+7",
             "https://dl.example/nsis.exe"},
        Case{"not_semver", manifest_with(R"("version": "0.3")"), Case::Fails},
        Case{"leading_zero", manifest_with(R"("version": "0.03.0")"), Case::Fails},
        Case{"only_v", manifest_with(R"("version": "vvv")"), Case::Fails},
        Case{"version_not_text", manifest_with(R"("version": 3)"), Case::Fails},
        Case{"no_version", std::string("{\"platforms\": {") + kNsisEntry + "}}", Case::Fails},
        Case{"plain_key_only", std::string(R"({"version": "0.3.0", "platforms": {)") + kPlainEntry + "}}",
             Case::Found, "0.3.0", "https://dl.example/plain.exe"},
        Case{"both_keys",
             std::string(R"({"version": "0.3.0", "platforms": {)") + kPlainEntry + ", " + kNsisEntry + "}}",
             Case::Found, "0.3.0", "https://dl.example/nsis.exe"},
        Case{
            "neither_key",
            R"({"version": "0.3.0", "platforms": {"linux-x86_64": {"url": "https://x/y", "signature": "s"}}})",
            Case::Fails},
        Case{"neither_key_even_when_not_newer", R"({"version": "0.1.0", "platforms": {}})", Case::Fails},
        Case{"entry_without_signature",
             R"({"version": "0.3.0", "platforms": {"windows-x86_64": {"url": "https://x/y"}}})", Case::Fails},
        Case{"entry_url_not_url",
             R"({"version": "0.3.0", "platforms": {"windows-x86_64": {"url": "no url", "signature": "s"}}})",
             Case::Fails},
        Case{"top_level_url",
             R"({"version": "0.3.0", "url": "https://dl.example/top.exe", "signature": "s"})", Case::Found,
             "0.3.0", "https://dl.example/top.exe"},
        Case{"url_serialised",
             R"({"version": "0.3.0", "url": "HTTPS://DL.Example/a b.exe", "signature": "s"})", Case::Found,
             "0.3.0", "https://dl.example/a%20b.exe"},
        Case{"relative_url", R"({"version": "0.3.0", "url": "/downloads/a.exe", "signature": "s"})",
             Case::Fails},
        Case{"bad_host_url", R"({"version": "0.3.0", "url": "https://exa mple/a.exe", "signature": "s"})",
             Case::Fails},
        Case{"no_platforms_no_url", R"({"version": "0.3.0", "signature": "s"})", Case::Fails},
        Case{"no_platforms_no_signature", R"({"version": "0.3.0", "url": "https://dl.example/top.exe"})",
             Case::Fails},
        Case{"platforms_not_object",
             R"({"version": "0.3.0", "platforms": [], "url": "https://x/y", "signature": "s"})", Case::Fails},
        Case{"good_pub_date", manifest_with(R"("version": "0.3.0", "pub_date": "2024-05-01T12:30:00Z")"),
             Case::Found, "0.3.0", "https://dl.example/nsis.exe"},
        Case{"bad_pub_date", manifest_with(R"("version": "0.3.0", "pub_date": "1 May 2024")"), Case::Fails},
        Case{"pub_date_without_offset",
             manifest_with(R"("version": "0.3.0", "pub_date": "2024-05-01T12:30:00")"), Case::Fails},
        Case{"pub_date_not_text", manifest_with(R"("version": "0.3.0", "pub_date": 20240501)"), Case::Fails},
        Case{"notes_not_text", manifest_with(R"("version": "0.3.0", "notes": ["a"])"), Case::Fails},
        Case{"other_members_ignored", manifest_with(R"("version": "0.3.0", "extra": {"x": [1, 2]})"),
             Case::Found, "0.3.0", "https://dl.example/nsis.exe"},
        // The manifest is untrusted JSON: bounded in nesting before it is parsed.
        Case{"nested_within_bounds", manifest_with(R"("version": "0.3.0", "extra": )" + nested(100)),
             Case::Found, "0.3.0", "https://dl.example/nsis.exe"},
        Case{"nested_too_deep", manifest_with(R"("version": "0.3.0", "extra": )" + nested(200)), Case::Fails},
        Case{"not_json", "not json", Case::Fails}, Case{"json_array", "[]", Case::Fails},
        Case{"empty_body", "", Case::Fails},
        Case{"truncated", R"({"version": "0.3.0", "url": ")", Case::Fails}),
    [](const testing::TestParamInfo<Case>& p) { return p.param.label; });

// The "v" is dropped while the pre-release and build parts stay. Notes and signature are stored as
// given, and pub_date keeps its fractional seconds, its leap second and its +05:30 offset.
TEST(ManifestRules, KeepsTheReleaseData) {
    const auto result = parse_manifest(
        R"({"version": "v1.0.0-rc.1+b.5", "notes": "Fixes", "pub_date": "2024-02-29T23:59:60.123+05:30",
            "platforms": {"windows-x86_64-nsis": {"url": "https://dl.example/a.exe", "signature": "U0lH"}}})",
        running(), windows_keys());
    ASSERT_TRUE(result.ok()) << result.error().message;
    ASSERT_TRUE(result->has_value());
    const UpdateInfo& info = **result;
    EXPECT_EQ(info.version, "1.0.0-rc.1+b.5");
    EXPECT_EQ(info.download_url, "https://dl.example/a.exe");
    EXPECT_EQ(info.signature, "U0lH");
    EXPECT_EQ(info.notes, std::optional<std::string>("Fixes"));
    EXPECT_EQ(info.pub_date, std::optional<std::string>("2024-02-29T23:59:60.123+05:30"));
}

// The Windows target yields two keys and a Linux one yields a single key; the kBuildTarget checks
// run only on Linux x86-64 and aarch64 builds.
TEST(PlatformKeys, FollowTheTarget) {
    EXPECT_EQ(windows_keys(), (std::vector<std::string>{"windows-x86_64-nsis", "windows-x86_64"}));
    EXPECT_EQ(platform_keys({TargetSystem::Linux, "x86_64"}), std::vector<std::string>{"linux-x86_64"});
    EXPECT_EQ(platform_keys({TargetSystem::Linux, "aarch64"}), std::vector<std::string>{"linux-aarch64"});
#if defined(__linux__) && defined(__x86_64__)
    EXPECT_EQ(platform_keys(kBuildTarget), std::vector<std::string>{"linux-x86_64"});
#elif defined(__linux__) && defined(__aarch64__)
    EXPECT_EQ(platform_keys(kBuildTarget), std::vector<std::string>{"linux-aarch64"});
#endif
}

// A Linux build reads only its own entry: a manifest that also lists Windows installers never
// hands it one.
TEST(ManifestRules, ALinuxBuildTakesOnlyItsOwnEntry) {
    // Lists both Windows entries and one entry for each Linux architecture.
    const std::string both =
        std::string(R"({"version": "0.3.0", "platforms": {)") + kNsisEntry + ", " + kPlainEntry +
        R"(, "linux-x86_64": {"url": "https://dl.example/zuva", "signature": "sig-linux"},
                                  "linux-aarch64": {"url": "https://dl.example/zuva-arm", "signature": "sig-arm"}}})";
    // An empty url marks a row that must fail.
    struct Row {
        const char* architecture;
        std::string body;
        const char* url;  // empty: the check fails
    };
    // The Windows-only manifest must fail for an x86_64 Linux build, and a top-level url is taken
    // when there is no platforms object.
    const Row rows[] = {
        {"x86_64", both, "https://dl.example/zuva"},
        {"aarch64", both, "https://dl.example/zuva-arm"},
        {"x86_64", manifest_with(R"("version": "0.3.0")"), ""},  // Windows entries only
        {"x86_64", R"({"version": "0.3.0", "url": "https://dl.example/top", "signature": "s"})",
         "https://dl.example/top"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.architecture) + " " + row.body);
        const auto result =
            parse_manifest(row.body, running(), platform_keys({TargetSystem::Linux, row.architecture}));
        // An empty url string starts with its terminating NUL.
        if (*row.url == 0) {
            ASSERT_FALSE(result.ok());
            // Only the x86_64 row fails, so the message is expected to name the key that build
            // looked for.
            EXPECT_NE(result.error().message.find("\"linux-x86_64\""), std::string::npos)
                << result.error().message;
            continue;
        }
        ASSERT_TRUE(result.ok()) << result.error().message;
        ASSERT_TRUE(result->has_value());
        EXPECT_EQ((*result)->download_url, row.url);
    }
}

struct DateCase {
    const char* text;
    bool valid;
};

class Rfc3339 : public testing::TestWithParam<DateCase> {};

TEST_P(Rfc3339, AcceptsOnlyDateTimes) {
    EXPECT_EQ(is_rfc3339_date_time(GetParam().text), GetParam().valid) << GetParam().text;
}

// Lowercase "t" and "z" pass, and a second of 60 passes while 61 does not. February 29 passes in
// 2024 and 2000 but not in 2023 or 1900, because century years must also divide by 400. Seconds
// and an offset are required, fractional seconds need at least one digit, offsets need a colon and
// hours below 24, and no space may come before or after the text.
INSTANTIATE_TEST_SUITE_P(
    Table, Rfc3339,
    testing::Values(DateCase{"2024-05-01T12:30:00Z", true}, DateCase{"2024-05-01t12:30:00z", true},
                    DateCase{"1985-04-12T23:20:50.52Z", true}, DateCase{"1996-12-19T16:39:57-08:00", true},
                    DateCase{"1990-12-31T23:59:60Z", true}, DateCase{"2024-02-29T00:00:00+00:00", true},
                    DateCase{"2000-02-29T00:00:00Z", true}, DateCase{"2023-02-29T00:00:00Z", false},
                    DateCase{"1900-02-29T00:00:00Z", false}, DateCase{"2024-04-31T00:00:00Z", false},
                    DateCase{"2024-13-01T00:00:00Z", false}, DateCase{"2024-00-01T00:00:00Z", false},
                    DateCase{"2024-01-00T00:00:00Z", false}, DateCase{"2024-01-01T24:00:00Z", false},
                    DateCase{"2024-01-01T00:60:00Z", false}, DateCase{"2024-01-01T00:00:61Z", false},
                    DateCase{"2024-01-01 00:00:00Z", false}, DateCase{"2024-01-01T00:00:00", false},
                    DateCase{"2024-01-01", false}, DateCase{"2024-01-01T00:00:00.Z", false},
                    DateCase{"2024-01-01T00:00:00+0100", false}, DateCase{"2024-01-01T00:00:00+24:00", false},
                    DateCase{"2024-01-01T00:00:00Z ", false}, DateCase{" 2024-01-01T00:00:00Z", false},
                    DateCase{"24-01-01T00:00:00Z", false}, DateCase{"2024-1-01T00:00:00Z", false},
                    DateCase{"", false}, DateCase{"2024-01-01T00:00Z", false},
                    DateCase{"2024-01-01T00:00:00+01:00:00", false}),
    [](const ::testing::TestParamInfo<DateCase>& p) {
        // Each name carries the case's index, its text and whether it should be accepted.
        return ::zuva::test::indexed_case_name(
            p.index, std::string(p.param.text) + (p.param.valid ? " valid" : " refused"));
    });

}  // namespace
}  // namespace zuva::updater
