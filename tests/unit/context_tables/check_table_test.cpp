// The permission check with the real grants and the real URL parser, as pages meet it.

#include <gtest/gtest.h>

#include "context/tables/permission_tables.hpp"
#include "platform/acl/check.hpp"

namespace zuva::context {
namespace {

// One row of the table. what labels the trace, and local chooses between a local page and a remote
// page at page_url.
struct Case {
    const char* what;
    bool local;
    std::string_view page_url;  // for remote pages
    std::string_view window;
    std::string_view command;
    // Empty: refused with the not-allowed text. Otherwise the origins of the kept grants, "local" or
    // the pattern text; "-" alone means the call passes with no grant.
    std::vector<std::string_view> kept;
};

// Builds each caller, asks check_command_access, and compares either the refusal text or the
// origins of the grants in the order the result gives them.
void run_cases(const acl::PermissionAuthority& authority, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The window text is passed twice, as both the window and the webview label, so every case
        // puts the page in a webview of the same name.
        const acl::CallerContext caller =
            c.local
                ? acl::CallerContext::local_page(std::string(c.window), std::string(c.window))
                : acl::CallerContext::remote_page(c.page_url, std::string(c.window), std::string(c.window));
        Result<acl::GrantList> result = acl::check_command_access(authority, caller, c.command);
        if (c.kept.empty()) {
            ASSERT_FALSE(result);
            // The refusal text is exact, for example "Command plugin:window|show not allowed by
            // ACL".
            EXPECT_EQ(result.error().message, "Command " + std::string(c.command) + " not allowed by ACL");
            continue;
        }
        ASSERT_TRUE(result) << result.error().message;
        std::vector<std::string_view> origins;
        for (const acl::CommandGrant& grant : *result) {
            // Local grants are recorded as "local" and remote grants as their pattern text, so
            // kept can name them directly.
            origins.push_back(grant.origin.is_local() ? std::string_view("local")
                                                      : grant.origin.pattern_text());
            // None of these grants may carry a scope key.
            EXPECT_FALSE(grant.scope_key);
        }
        // The "-" marker means the call succeeded with an empty grant list, as for set_tray_state
        // from a local page.
        if (c.kept == std::vector<std::string_view>{"-"}) {
            EXPECT_TRUE(origins.empty());
        } else {
            EXPECT_EQ(origins, c.kept);
        }
    }
}

// These are the pattern texts the authority builds from the web host and the maker's domain. The
// maker's domain becomes a wildcard over its subdomains.
constexpr std::string_view kWebApp = "https://app.zuva.example";
constexpr std::string_view kMaker = "https://*.korvane.example";

TEST(PermissionCheck, DecidesPageCallsAsTheGrantsSay) {
    Result<acl::PermissionAuthority> authority =
        build_permission_authority(build_manifest_table(), "app.zuva.example", "korvane.example");
    ASSERT_TRUE(authority) << authority.error().message;
    // The rows test scheme (http is refused), subdomain depth, a look-alike host, and a path,
    // query and fragment that play no part. They also show the window label is case-sensitive
    // ("Main" fails where "main" passes), the bare maker domain is not matched by the wildcard,
    // and commands outside the grants are refused.
    const std::vector<Case> cases = {
        {"web app asks whether the window is visible",
         false,
         "https://app.zuva.example/",
         "main",
         "plugin:window|is_visible",
         {kWebApp}},
        {"web app shows the window", false, "https://app.zuva.example/", "main", "plugin:window|show", {}},
        {"web app sets the tray state",
         false,
         "https://app.zuva.example/marketplace",
         "main",
         "set_tray_state",
         {}},
        {"local page sets the tray state", true, "", "main", "set_tray_state", {"-"}},
        {"local page emits an event", true, "", "main", "plugin:event|emit", {"local"}},
        {"local page may not notify", true, "", "main", "plugin:notification|notify", {}},
        {"web app host over http", false, "http://app.zuva.example/", "main", "plugin:window|is_visible", {}},
        {"web app host over http, any granted command",
         false,
         "http://app.zuva.example/",
         "main",
         "plugin:app|version",
         {}},
        {"maker's bare domain", false, "https://korvane.example/", "main", "plugin:window|is_visible", {}},
        {"one level below the maker's domain",
         false,
         "https://www.korvane.example/",
         "main",
         "plugin:updater|check",
         {kMaker}},
        {"two levels below the maker's domain",
         false,
         "https://a.b.korvane.example/",
         "main",
         "plugin:window|is_visible",
         {kMaker}},
        {"a look-alike of the maker's domain",
         false,
         "https://evilkorvane.example/",
         "main",
         "plugin:window|is_visible",
         {}},
        {"other path, query and fragment",
         false,
         "https://app.zuva.example/games/42?tab=open#top",
         "main",
         "plugin:window|is_visible",
         {kWebApp}},
        {"fragment only", false, "https://app.zuva.example/#x", "main", "plugin:event|listen", {kWebApp}},
        {"window labelled Main", false, "https://app.zuva.example/", "Main", "plugin:window|is_visible", {}},
        {"local page in another window", true, "", "settings", "plugin:event|emit", {}},
        {"notification from the web app",
         false,
         "https://app.zuva.example/",
         "main",
         "plugin:notification|notify",
         {}},
        {"deep-link register", false, "https://app.zuva.example/", "main", "plugin:deep-link|register", {}},
        {"deep-link current link",
         false,
         "https://app.zuva.example/",
         "main",
         "plugin:deep-link|get_current",
         {kWebApp}},
        {"unknown group", false, "https://app.zuva.example/", "main", "plugin:nosuch|thing", {}},
        {"unknown group from a local page", true, "", "main", "plugin:nosuch|thing", {}},
        {"framework version query", true, "", "main", "plugin:app|framework_version", {"local"}},
        {"autostart is not granted",
         false,
         "https://app.zuva.example/",
         "main",
         "plugin:autostart|enable",
         {}},
        {"a page elsewhere", false, "https://example.com/", "main", "plugin:window|is_visible", {}},
    };
    run_cases(*authority, cases);
}

// When the web host lies under the maker's domain, both the exact web-host grant and the wildcard
// grant match, and they come back in that order.
TEST(PermissionCheck, AWebHostUnderTheMakersDomainMatchesBothRemoteGrants) {
    Result<acl::PermissionAuthority> authority =
        build_permission_authority(build_manifest_table(), "app.korvane.example", "korvane.example");
    ASSERT_TRUE(authority) << authority.error().message;
    run_cases(*authority, {{"web app under the maker's domain",
                            false,
                            "https://app.korvane.example/",
                            "main",
                            "plugin:window|is_visible",
                            {"https://app.korvane.example", kMaker}}});
}

}  // namespace
}  // namespace zuva::context
