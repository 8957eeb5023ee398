// Deep links from second launches and from page events, and where each sends the web application.

#include "context/hosts.hpp"
#include "lib/shell/deep_links.hpp"
#include "lib/shell/main_window.hpp"
#include "scenario/harness.hpp"

namespace zuva::testing {
namespace {

// Opens a hidden main window, runs each deep-link entry point on the main thread, and reads back
// what it did from the recorded effects.
class DeepLinks : public ::testing::Test {
  protected:
    // The window starts hidden, so a window.show effect can only come from the handler under test.
    void SetUp() override { f.open_main_window(false); }
    // The paths navigated and whether the window was shown, for one call.
    struct Outcome {
        std::vector<std::string> paths;
        bool shown = false;
    };
    // Acts as a relaunch from /home/player; args begins with the program name whenever one is
    // given.
    Outcome second_launch(std::vector<std::string> args) {
        return observe([&] { on_second_instance(*f.app, args, "/home/player"); });
    }
    Outcome page_event(const std::string& payload) {
        return observe([&] { on_deep_link_event(*f.app, payload); });
    }
    // Counts the effects recorded before the action and inspects only the later ones, so earlier
    // cases in the same loop don't leak into later ones.
    Outcome observe(const std::function<void()>& action) {
        const auto before = f.effects().size();
        f.on_main(action);
        auto effects = f.effects();
        Outcome out;
        // A navigation is a script that calls location.assign on the web origin. The path is what
        // follows the origin, minus the last two characters (quote and parenthesis):
        // "...assign('<origin>/?steam=linked')" gives "/?steam=linked".
        const std::string prefix =
            "window.script label=main script=window.location.assign('" + std::string(context::kWebOrigin);
        for (auto i = before; i < effects.size(); ++i) {
            if (effects[i].starts_with("window.show"))
                out.shown = true;
            if (effects[i].starts_with(prefix))
                out.paths.push_back(effects[i].substr(prefix.size(), effects[i].size() - prefix.size() - 2));
        }
        return out;
    }
    AppFixture f;
};

using Paths = std::vector<std::string>;

TEST_F(DeepLinks, SecondLaunchResults) {
    // Rules the table holds: a linked link without an ok key gives ineligible, and with one gives
    // linked, whatever its value; among repeated tokens the last one wins; an empty or missing
    // token gives failed; only the first link argument counts; an upper-case scheme or host, a
    // leading space or a trailing slash navigate nowhere.
    const std::pair<std::vector<std::string>, Paths> cases[] = {
        {{"zuva", "zuva://auth/linked"}, {"/?steam=ineligible"}},
        {{"zuva", "zuva://auth/linked?OK=1"}, {"/?steam=ineligible"}},
        {{"zuva", "zuva://auth/linked?ok"}, {"/?steam=linked"}},
        {{"zuva", "zuva://auth/linked?ok="}, {"/?steam=linked"}},
        {{"zuva", "zuva://auth/linked?x=1&ok=no"}, {"/?steam=linked"}},
        {{"zuva", "zuva://auth/callback?token=abc-123_x.y"}, {"/auth/steam?token=abc-123_x.y"}},
        {{"zuva", "zuva://auth/callback?token=first&token=second"}, {"/auth/steam?token=second"}},
        {{"zuva", "zuva://auth/callback?token="}, {"/login?steam=failed"}},
        {{"zuva", "zuva://auth/callback"}, {"/login?steam=failed"}},
        // The token is encoded again, so it arrives as it was sent.
        {{"zuva", "zuva://auth/callback?token=a+b"}, {"/auth/steam?token=a+b"}},
        {{"zuva", "zuva://auth/callback?token=a%2Bb"}, {"/auth/steam?token=a%2Bb"}},
        {{"zuva", "zuva://auth/callback?token=a%26admin%3D1"}, {"/auth/steam?token=a%26admin%3D1"}},
        {{"zuva", "zuva://auth/callback?token=it's"}, {"/auth/steam?token=it%27s"}},
        {{"zuva", "zuva://auth/linked/"}, {}},
        {{"zuva", "zuva://auth"}, {}},
        {{"zuva", "zuva://auth/other"}, {}},
        {{"zuva", "zuva://AUTH/linked?ok"}, {}},
        {{"zuva", "ZUVA://auth/linked?ok"}, {}},
        {{"zuva", " zuva://auth/linked?ok"}, {}},
        {{"zuva", "--flag", "zuva://auth/linked?ok", "more"}, {"/?steam=linked"}},
        {{"zuva://auth/linked?ok"}, {"/?steam=linked"}},
        {{"zuva", "zuva://auth/linked?ok", "zuva://auth/callback?token=t"}, {"/?steam=linked"}},
        {{"zuva", "zuva://"}, {}},
        {{"zuva", "zuva://exa mple/"}, {}},
        {{"zuva"}, {}},
    };
    // Every second launch shows the window, even one that carries no link.
    for (const auto& [args, paths] : cases) {
        auto outcome = second_launch(args);
        EXPECT_TRUE(outcome.shown) << ::testing::PrintToString(args);
        EXPECT_EQ(outcome.paths, paths) << ::testing::PrintToString(args);
    }
}

TEST_F(DeepLinks, PageEventResults) {
    // Surrounding JSON whitespace is allowed, and the scheme may be upper case here. A wrong-case
    // host, a non-array, a non-string or unparsable entry, trailing text or non-JSON bytes
    // (vertical tab, byte order mark) reject the whole payload.
    const std::pair<std::string, Paths> cases[] = {
        {R"(["zuva://auth/linked?ok"])", {"/?steam=linked"}},
        {" [ \"zuva://auth/linked?ok\" ,\n\"https://x.example/\" ]\r\n", {"/?steam=linked"}},
        {R"(["ZUVA://auth/callback?token=t"])", {"/auth/steam?token=t"}},
        {R"(["zuva://AUTH/linked?ok"])", {}},
        {R"([])", {}},
        {R"("zuva://auth/linked?ok")", {}},
        {R"(["zuva://auth/linked?ok", 5])", {}},
        {R"(["zuva://auth/linked?ok", "not a url"])", {}},
        {R"(["zuva://auth/linked?ok"] x)", {}},
        {"[\"zuva://auth/linked?ok\"]\x0B", {}},
        {R"({"url":"zuva://auth/linked?ok"})", {}},
        {"", {}},
        // Only JSON's own blanks may stand before the array: no byte order mark.
        {"\xEF\xBB\xBF[\"zuva://auth/linked?ok\"]", {}},
        // A payload past the bounds of untrusted JSON is dropped unparsed.
        {"[\"zuva://auth/linked?ok\"," + std::string(100000, '[') + std::string(100000, ']') + "]", {}},
    };
    // The payload is cut to 60 characters in messages, so the 200000-bracket case doesn't flood
    // the log.
    for (const auto& [payload, paths] : cases) {
        auto outcome = page_event(payload);
        EXPECT_EQ(outcome.paths, paths) << payload.substr(0, 60);
        // Unlike a second launch, a page event shows the window only when it also navigates.
        EXPECT_EQ(outcome.shown, !paths.empty()) << payload.substr(0, 60);
    }
}

// Only the exact key "ok" counts, whatever its value, even "0"; the key is case-sensitive.
TEST(DeepLinkFlag, HasOk) {
    EXPECT_TRUE(has_ok_flag({{"ok", ""}}));
    EXPECT_TRUE(has_ok_flag({{"ok", "0"}}));
    EXPECT_FALSE(has_ok_flag({{"OK", ""}}));
    EXPECT_FALSE(has_ok_flag({}));
}

}  // namespace
}  // namespace zuva::testing
