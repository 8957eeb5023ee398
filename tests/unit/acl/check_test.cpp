// The rules of the permission check, on a small authority built for the purpose. The real grants
// are checked in tests/unit/context_tables.

#include <gtest/gtest.h>

#include "platform/acl/check.hpp"

namespace zuva::acl {
namespace {

// Compiles each text into a LabelPattern; a text that does not compile is recorded as a test
// failure and left out, so the list can come back shorter than the input.
std::vector<LabelPattern> labels(std::initializer_list<std::string_view> texts) {
    std::vector<LabelPattern> out;
    for (std::string_view text : texts) {
        Result<LabelPattern> pattern = LabelPattern::compile(text);
        EXPECT_TRUE(pattern) << text;
        if (pattern)
            out.push_back(std::move(pattern).value());
    }
    return out;
}

// Builds one grant from an origin, the window label patterns and optional web-view patterns; the
// last field is left empty for every grant in these tests.
CommandGrant grant(GrantOrigin origin, std::initializer_list<std::string_view> windows,
                   std::initializer_list<std::string_view> webviews = {}) {
    return CommandGrant{std::move(origin), labels(windows), labels(webviews), std::nullopt};
}

GrantOrigin remote(std::string_view text) {
    Result<GrantOrigin> origin = GrantOrigin::remote(text);
    EXPECT_TRUE(origin) << text;
    return std::move(origin).value();
}

// The fixture authority. "show" has a local and a remote grant, both for window "main". "title"
// has one remote grant that matches window "settings" or any web-view "panel-*". "own_command" is
// granted to the remote origin only. "close" has the same grant both allowed and denied.
PermissionAuthority authority() {
    PermissionAuthority out;
    GrantList shown;
    shown.push_back(grant(GrantOrigin::local(), {"main"}));
    shown.push_back(grant(remote("https://app.example"), {"main"}));
    out.allowed.emplace("plugin:window|show", std::move(shown));
    GrantList by_webview;
    by_webview.push_back(grant(remote("https://app.example"), {"settings"}, {"panel-*"}));
    out.allowed.emplace("plugin:window|title", std::move(by_webview));
    GrantList own;
    own.push_back(grant(remote("https://app.example"), {"main"}));
    out.allowed.emplace("own_command", std::move(own));
    GrantList shadowed;
    shadowed.push_back(grant(GrantOrigin::local(), {"main"}));
    // The list is copied into allowed before it is moved into denied; swapping these two lines
    // would leave one of the two maps with an empty list.
    out.allowed.emplace("plugin:window|close", shadowed);
    out.denied.emplace("plugin:window|close", std::move(shadowed));
    return out;
}

// What a row expects: an error, success with an empty grant list, or success with a given number
// of grants.
enum class Outcome { Refused, PassesWithNone, PassesWithGrants };

// One row of the table; url is used only when local is false, and grants is checked only for
// PassesWithGrants.
struct Case {
    const char* what;
    bool local;
    std::string_view url;
    std::string_view window;
    std::string_view webview;
    std::string_view command;
    bool has_own_manifest;
    Outcome expected;
    std::size_t grants = 0;
};

TEST(CheckCommandAccess, FollowsTheRulesStepByStep) {
    const Case cases[] = {
        {"local grant, local page", true, "", "main", "main", "plugin:window|show", false,
         Outcome::PassesWithGrants, 1},
        {"remote grant, matching page", false, "https://app.example/x?y#z", "main", "main",
         "plugin:window|show", false, Outcome::PassesWithGrants, 1},
        {"remote page on another host", false, "https://other.example/", "main", "main", "plugin:window|show",
         false, Outcome::Refused},
        {"window label differs", true, "", "Main", "main", "plugin:window|show", false, Outcome::Refused},
        {"web-view pattern matches though the window does not", false, "https://app.example/", "main",
         "panel-1", "plugin:window|title", false, Outcome::PassesWithGrants, 1},
        {"neither label matches", false, "https://app.example/", "main", "side", "plugin:window|title", false,
         Outcome::Refused},
        {"denied wins over allowed", true, "", "main", "main", "plugin:window|close", false,
         Outcome::Refused},
        {"unknown plugin command", true, "", "main", "main", "plugin:nowhere|thing", false, Outcome::Refused},
        {"own command from a local page, no manifest", true, "", "main", "main", "set_tray_state", false,
         Outcome::PassesWithNone},
        {"own command from a local page, own manifest", true, "", "main", "main", "set_tray_state", true,
         Outcome::Refused},
        {"own command from a remote page", false, "https://app.example/", "main", "main", "set_tray_state",
         false, Outcome::Refused},
        {"granted own command from a remote page", false, "https://app.example/", "main", "main",
         "own_command", false, Outcome::PassesWithGrants, 1},
        {"channel fetch from a remote page", false, "https://other.example/", "main", "main",
         kChannelFetchCommand, false, Outcome::PassesWithNone},
        {"remote page whose URL does not parse", false, "not a url", "main", "main", "plugin:window|show",
         false, Outcome::Refused},
    };
    // One authority serves every row, so has_own_manifest is set afresh on each pass; otherwise a
    // row with a manifest would leak into the next.
    PermissionAuthority base = authority();
    for (const Case& c : cases) {
        base.has_own_manifest = c.has_own_manifest;
        const CallerContext caller =
            c.local ? CallerContext::local_page(std::string(c.window), std::string(c.webview))
                    : CallerContext::remote_page(c.url, std::string(c.window), std::string(c.webview));
        Result<GrantList> result = check_command_access(base, caller, c.command);
        switch (c.expected) {
            case Outcome::Refused:
                ASSERT_FALSE(result) << c.what;
                // Every refusal gives the same message, whatever the reason: an unknown command, a
                // denied entry, a mismatched label or a URL that does not parse.
                EXPECT_EQ(result.error().message, "Command " + std::string(c.command) + " not allowed by ACL")
                    << c.what;
                break;
            case Outcome::PassesWithNone:
                // Passing with no grants happens for an unlisted own command from a local page
                // when there is no own manifest, and for kChannelFetchCommand even from a host
                // that no grant names.
                ASSERT_TRUE(result) << c.what;
                EXPECT_TRUE(result->empty()) << c.what;
                break;
            case Outcome::PassesWithGrants:
                ASSERT_TRUE(result) << c.what;
                EXPECT_EQ(result->size(), c.grants) << c.what;
                break;
        }
    }
}

// Index 1 of the "show" list is the remote grant. Comparing raw pattern pointers shows that the
// returned grant refers to the same compiled pattern object as the stored one, not a copy compiled
// again.
TEST(CheckCommandAccess, KeptGrantsShareTheCompiledOriginPattern) {
    const PermissionAuthority base = authority();
    const CallerContext caller = CallerContext::remote_page("https://app.example/", "main", "");
    Result<GrantList> kept = check_command_access(base, caller, "plugin:window|show");
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->size(), 1u);
    const CommandGrant& stored = base.allowed.find("plugin:window|show")->second[1];
    EXPECT_EQ((*kept)[0].origin.pattern().get(), stored.origin.pattern().get());
    EXPECT_EQ((*kept)[0].origin.pattern_text(), "https://app.example");
}

}  // namespace
}  // namespace zuva::acl
