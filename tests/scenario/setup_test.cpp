// The start-up sequence on the headless backend: the order of effects, the start-minimised
// setting, failures of the window, menu, tray and threads, and the desktop token.

#include <algorithm>
#include <fstream>
#include <regex>

#include "scenario/harness.hpp"

namespace zuva::testing {
namespace {

// Returns the 16 lowercase hex digits that follow "zuvatok/", but only when the line ends with the
// Safari build token. It returns an empty string when there is no match, so the size check of 16
// catches both a missing token and a malformed one.
std::string ua_token(const std::string& create_line) {
    static const std::regex kToken("zuvatok/([0-9a-f]{16}) Safari/605\\.1\\.15$");
    std::smatch match;
    return std::regex_search(create_line, match, kToken) ? match[1].str() : std::string();
}

// Start-up must run each extension setup, then the loop, then the window, the tray and the
// greeting, each exactly once, with the settings the later checks list.
TEST(Setup, BringsEverythingUpInOrder) {
    Harness h;
    h.start();
    auto effects = h.effects();
    // Extensions in registration order, then the window, the tray and the greeting.
    std::vector<std::string> order;
    for (const auto& line : effects) {
        // Each kept line is cut at its second space, so "window.create label=main url=…" becomes
        // "window.create label=main". "loop ready" has only one space, so the second find gives
        // npos and the whole line is kept.
        if (line.starts_with("extension.setup") || line.starts_with("window.create") ||
            line.starts_with("tray.create") || line.starts_with("notify") || line.starts_with("loop ready"))
            order.push_back(line.substr(0, line.find(' ', line.find(' ') + 1)));
    }
    std::vector<std::string> expected = {
        "extension.setup name=single-instance",
        "extension.setup name=deep-link",
        "extension.setup name=notification",
        "extension.setup name=autostart",
        "extension.setup name=updater",
        "loop ready",
        "window.create label=main",
        "tray.create id=zuva-tray",
        "notify app=app.korvane.desktop",
    };
    // The greeting comes last and the window comes before the tray.
    EXPECT_EQ(order, expected);

    auto window = h.backend.window("main");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->settings.title, "ZUVA");
    EXPECT_EQ(window->settings.inner_width, 1200);
    EXPECT_EQ(window->settings.inner_height, 820);
    EXPECT_EQ(window->settings.min_inner_width, 380);
    EXPECT_EQ(window->settings.min_inner_height, 600);
    EXPECT_TRUE(window->visible);
    EXPECT_TRUE(window->loading_started);
    // The window loads the root path of its address.
    EXPECT_TRUE(window->settings.url.href().ends_with("/"));

    auto tray = h.backend.tray("zuva-tray");
    ASSERT_TRUE(tray);
    EXPECT_EQ(tray->spec.tooltip, "ZUVA \u2014 watching for your matches");
    EXPECT_EQ(tray->spec.title, "ZUVA");
    EXPECT_FALSE(tray->spec.show_menu_on_left_click);
    EXPECT_EQ(tray->spec.icon.width, 32u);
    // Fifteen entries make the gray menu: the nine entries of the head, five settings entries and
    // Quit, with no cancel block and no update entry.
    EXPECT_EQ(tray->spec.menu.entries.size(), 15u);

    auto notes = h.backend.notifications();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].title, "ZUVA is live \U0001F3AE");
    EXPECT_EQ(notes[0].body,
              "Tray app running \u2014 you'll get pinged (with sound) when a match kicks off.");
    // The loop is reported ready once only, even though setup does more work after it.
    EXPECT_EQ(std::count_if(effects.begin(), effects.end(), [](auto& l) { return l == "loop ready"; }), 1);
}

// The file's " 1\n" reads as on once white space is trimmed. The window is then made hidden, but
// its page still starts loading, and the tray and greeting still appear.
TEST(Setup, StartMinimisedCreatesTheWindowHiddenButLoading) {
    Harness h;
    std::filesystem::create_directories(h.home.settings_dir());
    std::ofstream(h.home.settings_dir() / "start-minimized") << " 1\n";
    h.start();
    auto window = h.backend.window("main");
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->settings.visible);
    EXPECT_FALSE(window->visible);
    EXPECT_TRUE(window->loading_started);
    EXPECT_TRUE(has_line(h.effects(), "window.load label=main"));
    EXPECT_TRUE(h.backend.tray("zuva-tray"));
    EXPECT_EQ(h.backend.notifications().size(), 1u);

    // A left-button release on the tray icon is what brings the hidden window up.
    h.backend.tray_pointer(
        {platform::TrayPointerKind::Click, platform::MouseButton::Left, platform::ButtonState::Up});
    EXPECT_TRUE(h.backend.window("main")->visible);
}

// Each pass uses its own Harness. The two tokens must differ, so the token is made at each start
// rather than being fixed.
TEST(Setup, UserAgentCarriesAFreshToken) {
    std::string first, second;
    for (std::string* token : {&first, &second}) {
        Harness h;
        h.start();
        auto window = h.backend.window("main");
        ASSERT_TRUE(window);
        const std::string& agent = window->settings.user_agent;
        // The agent always has 140 characters, and the 16-character token is part of that count.
        EXPECT_EQ(agent.size(), 140u);
        EXPECT_NE(agent.find("ZUVADesktop/0.2 zuvadeep/1 zuvatok/"), std::string::npos);
        EXPECT_TRUE(
            agent.starts_with("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) "));
        *token = ua_token(lines_with(h.effects(), "window.create")[0]);
        EXPECT_EQ(token->size(), 16u);
    }
    EXPECT_NE(first, second);
}

// The arrange function injects one failure into the backend before start. The report is the exact
// stderr line. The two flags say whether the window and the tray were made before the failure
// ended start-up.
struct FailureCase {
    const char* name;
    void (*arrange)(headless::HeadlessBackend&);
    const char* report;
    bool window_made;
    bool tray_made;
};

// Each case gets a fresh Harness, so one case's injected failure cannot reach the next. A window
// failure stops everything. Menu and tray failures come after the window is made. A refused thread
// comes after both the window and the tray exist. Every case exits with 101 and sends no greeting.
TEST(Setup, FailuresEndStartUpWith101) {
    const FailureCase cases[] = {
        {"window", [](auto& b) { b.fail_window_creation = "no web engine"; },
         "Failed to setup app: error encountered during setup hook: no web engine", false, false},
        {"menu", [](auto& b) { b.fail_menu_entry_id = "cancel"; },
         "Failed to setup app: error encountered during setup hook: menu entry `cancel` could not be created",
         true, false},
        {"tray", [](auto& b) { b.fail_tray_creation = "no tray"; },
         "Failed to setup app: error encountered during setup hook: no tray", true, false},
        {"thread", [](auto& b) { b.refuse_threads = "Resource temporarily unavailable (os error 11)"; },
         "failed to spawn thread: Resource temporarily unavailable (os error 11)", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        c.arrange(h.backend);
        ::testing::internal::CaptureStderr();
        h.start();
        EXPECT_EQ(h.wait_exit(), 101);
        std::string err = ::testing::internal::GetCapturedStderr();
        // The report must be exactly one line with one trailing newline.
        EXPECT_EQ(err, std::string(c.report) + "\n");
        EXPECT_EQ(has_line(h.effects(), "window.create"), c.window_made);
        EXPECT_EQ(has_line(h.effects(), "tray.create"), c.tray_made);
        // The trailing space limits the match to notification lines.
        EXPECT_FALSE(has_line(h.effects(), "notify "));
    }
}

// A failing notification is swallowed. No exit is requested and the tray is still made.
TEST(Setup, FailingNotificationsDoNotStopStartUp) {
    Harness h;
    h.backend.fail_notifications = "notifications are off";
    h.start();
    EXPECT_FALSE(h.backend.exit_code());
    EXPECT_TRUE(h.backend.tray("zuva-tray"));
}

TEST(Entry, ContextAndBuildFailures) {
    {
        Harness h;
        ::testing::internal::CaptureStderr();
        // Starting with these seams makes the generated context fail to build. The run then exits
        // with 101 after one stderr line and before any extension is set up.
        h.start(RunSeams{"0.2"});
        EXPECT_EQ(h.wait_exit(), 101);
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
        EXPECT_NE(err.find("generated context failed during its creation"), std::string::npos);
        EXPECT_FALSE(has_line(h.effects(), "extension.setup"));
    }
    {
        Harness h;
        // A failing extension setup aborts the build with the desktop error prefix, before the
        // setup hook makes the window.
        h.backend.fail_extension_setup = "autostart";
        ::testing::internal::CaptureStderr();
        h.start();
        EXPECT_EQ(h.wait_exit(), 101);
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(err.starts_with("error while running ZUVA desktop: ")) << err;
        EXPECT_FALSE(has_line(h.effects(), "window.create"));
    }
}

// The quit entry ends the loop with code 0 and removes every tray icon.
TEST(Entry, QuitEndsWithZeroAndTakesTheTrayDown) {
    Harness h;
    h.start();
    h.backend.choose_menu_entry("quit");
    EXPECT_EQ(h.wait_exit(), 0);
    EXPECT_TRUE(has_line(h.effects(), "tray.remove-all"));
}

}  // namespace
}  // namespace zuva::testing
