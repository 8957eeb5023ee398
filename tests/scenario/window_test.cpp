// The main window's operations: showing, navigating, hiding on close; and the navigation filter.

#include "context/hosts.hpp"
#include "lib/shell/main_window.hpp"
#include "lib/shell/navigation.hpp"
#include "scenario/harness.hpp"

namespace zuva::testing {
namespace {

const std::string kOrigin(context::kWebOrigin);

TEST(NavigationScript, KeepsAllButApostrophes) {
    const std::pair<std::string, std::string> cases[] = {
        {"/marketplace", "window.location.assign('" + kOrigin + "/marketplace')"},
        {"/it's/'here'", "window.location.assign('" + kOrigin + "/its/here')"},
        {"'''", "window.location.assign('" + kOrigin + "')"},
        {"", "window.location.assign('" + kOrigin + "')"},
        {"/a\\b\nc", "window.location.assign('" + kOrigin + "/a\\b\nc')"},
    };
    for (const auto& [path, script] : cases) EXPECT_EQ(navigation_script(path), script) << path;
}

TEST(MainWindow, ShowRestoresAndFocusesInOrderThenNavigates) {
    Harness h;
    h.start();
    h.backend.request_close("main");
    const auto before = h.effects().size();
    h.backend.choose_menu_entry("nav:/games");
    auto effects = h.effects();
    std::vector<std::string> after(effects.begin() + static_cast<long>(before), effects.end());
    std::vector<std::string> kinds;
    for (const auto& line : after)
        if (line.starts_with("window."))
            kinds.push_back(line.substr(0, line.find(' ')));
    // Shown, restored and focused, in that order, before the script runs.
    std::vector<std::string> expected = {"window.show", "window.unminimize", "window.focus", "window.script"};
    EXPECT_EQ(kinds, expected);
    EXPECT_TRUE(h.backend.window("main")->visible);
    EXPECT_EQ(h.backend.window("main")->scripts.back(), navigation_script("/games"));
}

TEST(MainWindow, CloseRequestHidesAndIsRefused) {
    Harness h;
    h.start();
    EXPECT_FALSE(h.backend.request_close("main"));
    auto window = h.backend.window("main");
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->visible);
    // Other window events change nothing.
    const auto before = h.effects().size();
    h.backend.send_window_event("main", platform::WindowEventKind::Moved);
    h.backend.send_window_event("main", platform::WindowEventKind::Resized);
    EXPECT_EQ(h.effects().size(), before);
    // Showing brings back the same window.
    h.backend.choose_menu_entry("show");
    EXPECT_TRUE(h.backend.window("main")->visible);
    EXPECT_FALSE(h.backend.exit_code());
}

TEST(MainWindow, AWindowThatIsGoneGetsNoScript) {
    // No hide-on-close listener here, so the close goes through and the window is destroyed.
    AppFixture f;
    f.open_main_window(true);
    EXPECT_TRUE(f.backend.request_close("main"));
    const auto before = f.effects().size();
    f.on_main([&] {
        EXPECT_FALSE(main_window(*f.app));
        navigate_main_window(*f.app, "/games");
        show_main_window(*f.app);
    });
    EXPECT_EQ(f.effects().size(), before);
}

TEST(NavigationFilter, DecisionTable) {
    Harness h;
    h.start();
    const std::string status(context::kStatusHost);
    const std::string steam(context::kSteamHost);
    struct Case {
        std::string url;
        bool allowed;
        std::string handed_over;  // what the system gets, when refused
    };
    const std::vector<Case> cases = {
        {kOrigin + "/games", true, ""},
        {"HTTPS://" + std::string(context::kWebHost) + "/x", true, ""},
        {"zuva://auth/callback?token=a", false, "zuva://auth/callback?token=a"},
        {"mailto:help@zuva.example", false, "mailto:help@zuva.example"},
        {"file:///etc/passwd", false, "file:///etc/passwd"},
        {"https://" + status + "/api/auth/steam", false, "https://" + status + "/api/auth/steam"},
        {"https://" + status + ":9443/api/auth/steam/login?next=%2F#top", false,
         "https://" + status + ":9443/api/auth/steam/login?next=%2F#top"},
        {"https://user:pw@" + status + "/api/auth/steam", false,
         "https://user:pw@" + status + "/api/auth/steam"},
        {"https://" + status + "/api/auth/steam/", true, ""},
        {"https://" + status + "/api/auth/steam/other", true, ""},
        {"https://" + status + "/api/desktop/tray", true, ""},
        {"http://" + status + "/api/auth/steam", false, "http://" + status + "/api/auth/steam"},
        {"https://" + steam + "/openid/login?x=1", false, "https://" + steam + "/openid/login?x=1"},
        {"https://" + steam + "/openidx", false, "https://" + steam + "/openidx"},
        {"https://" + steam + "/OpenID/login", true, ""},
        {"https://" + steam + "/", true, ""},
        {"https://" + steam + "/open", true, ""},
    };
    for (const auto& c : cases) {
        const auto opened_before = h.backend.opened_urls().size();
        EXPECT_EQ(h.backend.navigate("main", c.url), c.allowed) << c.url;
        auto opened = h.backend.opened_urls();
        if (c.allowed) {
            EXPECT_EQ(opened.size(), opened_before) << c.url;
        } else {
            ASSERT_EQ(opened.size(), opened_before + 1) << c.url;
            EXPECT_EQ(opened.back(), c.handed_over);
        }
    }
}

// Addresses that the engine makes from the page itself load where the page put them (a blank or
// srcdoc frame, a data: or blob: frame): the filter is not asked and nothing reaches the system.
TEST(NavigationFilter, TargetsTheEngineKeepsNeverReachTheFilter) {
    Harness h;
    h.start();
    const std::string targets[] = {
        "about:blank",        "about:srcdoc",
        "ABOUT:blank",        "data:text/html,<p>frame</p>",
        "DATA:text/plain,hi", "blob:" + kOrigin + "/0b7c2f5e-1d2a-4e7b-9a51-3c6f8e2d4b10",
        "javascript:void(0)",
    };
    for (const std::string& target : targets) {
        EXPECT_TRUE(h.backend.navigate("main", target)) << target;
        EXPECT_TRUE(has_line(h.effects(), "navigation label=main url=" + target + " decision=engine"))
            << target;
    }
    EXPECT_TRUE(h.backend.opened_urls().empty());
    // Neighbours of those schemes are no such address: they are decided as before.
    EXPECT_FALSE(h.backend.navigate("main", "about-x:blank"));
    EXPECT_FALSE(h.backend.navigate("main", "blobs:x"));
    EXPECT_EQ(h.backend.opened_urls(), (std::vector<std::string>{"about-x:blank", "blobs:x"}));
}

// The filter itself still refuses them and hands them over, should a platform ever report them.
TEST(NavigationFilter, RefusesLocalAddressesWhenAsked) {
    AppFixture f;
    for (const char* target : {"data:text/plain,hi", "blob:https://x.example/1", "about:blank"}) {
        bool allowed = true;
        f.on_main([&] { allowed = navigation_filter(*f.app, url::parse_url(target).value()); });
        EXPECT_FALSE(allowed) << target;
    }
    EXPECT_EQ(f.backend.opened_urls(),
              (std::vector<std::string>{"data:text/plain,hi", "blob:https://x.example/1", "about:blank"}));
}

TEST(NavigationFilter, SubdomainOfSteamStaysInTheView) {
    Harness h;
    h.start();
    // A host that merely contains the Steam host is another host.
    EXPECT_TRUE(h.backend.navigate("main", "https://login.steamcommunity.com/openid/login"));
}

}  // namespace
}  // namespace zuva::testing
