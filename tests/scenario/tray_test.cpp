// The tray: its menu for each colour, apply_tray_state, the menu actions and the tray click.

#include <set>

#include "context/hosts.hpp"
#include "lib/tray/tray_actions.hpp"
#include "lib/tray/tray_menu.hpp"
#include "lib/tray/tray_state.hpp"
#include "lib/update/pending_update.hpp"
#include "platform/core/system.hpp"
#include "scenario/harness.hpp"

namespace zuva::testing {
namespace {

// describe_menu writes each entry as kind:id:text:enabled, adds a checked field for check entries,
// and joins entries with "|". The head holds nine entries: Open, a separator and seven navigation
// entries.
const std::string kHead =
    "plain:show:Open "
    "ZUVA:on|sep|plain:nav:/games:Games:on|plain:nav:/marketplace:Wagers:on|plain:nav:/ffa:FFA:on|"
    "plain:nav:/leaderboard:Ranks:on|plain:nav:/clans:Clans:on|plain:nav:/settings:Profile:on|"
    "plain:nav:/wallet:Wallet:on|";
// The yellow block adds two entries: a separator and Cancel.
const std::string kYellowBlock = "sep|plain:cancel:Cancel open wager:on|";
// The settings block holds five entries. The version entry is disabled, so it shows "off".
const std::string kSettings =
    "sep|check:autostart:Start on boot:on:off|check:start-min:Start minimized to tray:on:off|sep|"
    "plain:version:ZUVA v0.2.1:off|";
// Quit is last, with no trailing separator.
const std::string kQuit = "plain:quit:Quit:on";

// A fixture with the tray icon made as setup makes it.
class TrayFixture : public ::testing::Test {
  protected:
    // The tray is made as setup makes it, so each test starts from the gray menu.
    void SetUp() override { f.create_tray(); }
    // apply_tray_state runs on the main thread through on_main.
    void apply(const std::string& color) {
        f.on_main([&] { apply_tray_state(*f.app, color); });
    }
    std::string menu() const { return headless::describe_menu(f.backend.tray("zuva-tray")->spec.menu); }
    std::string tooltip() const { return f.backend.tray("zuva-tray")->spec.tooltip; }
    // Returns the text after "tint=" on the last tray.icon line, where 5 is the length of "tint=".
    // It returns an empty string when the icon was never set after creation.
    std::string tint() const {
        auto lines = lines_with(f.effects(), "tray.icon");
        return lines.empty() ? "" : lines.back().substr(lines.back().find("tint=") + 5);
    }
    AppFixture f;
};

// Only the exact string "yellow" adds the cancel block. Case changes, trailing spaces and the
// empty string do not.
TEST_F(TrayFixture, MenuForEachColour) {
    EXPECT_EQ(menu(), kHead + kSettings + kQuit);
    const std::pair<const char*, bool> cases[] = {
        {"gray", false},    {"red", false}, {"green", false}, {"Yellow", false},
        {"yellow ", false}, {"RED", false}, {"", false},      {"yellow", true},
    };
    for (const auto& [color, block] : cases) {
        apply(color);
        EXPECT_EQ(menu(), kHead + (block ? kYellowBlock : "") + kSettings + kQuit) << color;
    }
}

TEST_F(TrayFixture, PendingUpdateAddsItsEntryBeforeQuit) {
    // A pending version adds one entry just before Quit, so yellow with an update gives 15 + 2 + 1
    // = 18 entries.
    PENDING_UPDATE_VERSION.lock().value() = "0.3.0-beta.1";
    apply("yellow");
    EXPECT_EQ(menu(), kHead + kYellowBlock + kSettings +
                          "plain:update:Update available (v0.3.0-beta.1) \u2014 click to install:on|" +
                          kQuit);
    EXPECT_EQ(f.backend.tray("zuva-tray")->spec.menu.entries.size(), 18u);
}

// Unknown colours such as "RED" keep the default tooltip but are recorded exactly as given. The
// empty string is recorded as "gray". The six cases give only four tints because "RED", "" and
// "gray" share the gray look.
TEST_F(TrayFixture, ApplyTrayStateTable) {
    struct Case {
        const char* color;
        const char* tooltip;
        const char* recorded;
    };
    const Case cases[] = {
        {"red", "ZUVA \u2014 result disputed", "red"},
        {"yellow", "ZUVA \u2014 open wager pending", "yellow"},
        {"green", "ZUVA \u2014 match on", "green"},
        {"RED", "ZUVA \u2014 watching for your matches", "RED"},
        {"", "ZUVA \u2014 watching for your matches", "gray"},
        {"gray", "ZUVA \u2014 watching for your matches", "gray"},
    };
    std::set<std::string> tints;
    for (const auto& c : cases) {
        apply(c.color);
        EXPECT_EQ(tooltip(), c.tooltip) << c.color;
        EXPECT_EQ(current_tray_color(), c.recorded) << c.color;
        EXPECT_EQ(f.backend.tray("zuva-tray")->spec.icon.width, 32u);
        tints.insert(tint());
    }
    EXPECT_EQ(tints.size(), 4u);  // four looks: red, amber, green, gray
}

// When the new menu cannot be built, the old menu stays. The tooltip and the recorded colour still
// move to green.
TEST_F(TrayFixture, FailingMenuKeepsTheOldMenuWhileImageAndTooltipChange) {
    apply("yellow");
    const std::string before = menu();
    f.backend.fail_menu_entry_id = "autostart";
    apply("green");
    EXPECT_EQ(menu(), before);
    EXPECT_EQ(tooltip(), "ZUVA \u2014 match on");
    EXPECT_EQ(current_tray_color(), "green");
}

// Once autostart is enabled the entry shows checked. When the query fails, it shows unchecked
// rather than keeping the old mark.
TEST_F(TrayFixture, FailingStartOnBootQueryShowsUnchecked) {
    f.on_main([&] { (void)platform::autostart_enable(*f.app); });
    apply("gray");
    EXPECT_NE(menu().find("check:autostart:Start on boot:on:on"), std::string::npos);
    f.backend.fail_autostart_query = "no access";
    apply("gray");
    EXPECT_NE(menu().find("check:autostart:Start on boot:on:off"), std::string::npos);
}

// Without a tray icon the colour is still recorded, but no tray effect is emitted.
TEST(TrayState, WithoutTrayIconOnlyRecords) {
    AppFixture f;
    f.on_main([&] { apply_tray_state(*f.app, "green"); });
    EXPECT_EQ(current_tray_color(), "green");
    EXPECT_FALSE(has_line(f.effects(), "tray."));
}

// Reading a poisoned record gives "gray", and writing to it is dropped.
TEST(TrayState, PoisonedRecordReadsGrayAndDropsWrites) {
    // A poisoned value stays poisoned for the life of the process; the fixture's reset, which only
    // tests reach, clears it again afterwards.
    AppFixture f;
    lock_tray_color().value() = "red";
    test::poison(CURRENT_TRAY_COLOR);
    EXPECT_EQ(current_tray_color(), "gray");
    f.on_main([&] { apply_tray_state(*f.app, "green"); });
    EXPECT_EQ(current_tray_color(), "gray");
    EXPECT_EQ(platform::GuardedValueTestReset::raw_value(CURRENT_TRAY_COLOR), "red");  // the write dropped
}

TEST(TrayMenu, PoisonedPendingVersionReadsAsNone) {
    AppFixture f;
    PENDING_UPDATE_VERSION.lock().value() = "0.3.0";
    test::poison(PENDING_UPDATE_VERSION);
    EXPECT_FALSE(pending_update_version());
    // A poisoned pending version counts as none, so the gray menu keeps its 15 entries with no
    // update entry.
    f.on_main([&] { EXPECT_EQ(build_tray_menu(*f.app, "gray").value().entries.size(), 15u); });
}

// Ids must match exactly. "nav:" with an empty path navigates to the origin and "cancel" navigates
// to /my-wagers. Near-misses, ids in another case, and the disabled version entry add no effect at
// all, so "Quit" does not quit.
TEST_F(TrayFixture, MenuActions) {
    struct Case {
        const char* id;
        const char* effect;  // a line that must appear, or "" for nothing at all
    };
    const Case cases[] = {
        {"nav:/marketplace", "window.script"},
        {"nav:", "window.script"},
        {"cancel", "window.script"},
        {"na", ""},
        {"SHOW", ""},
        {"Quit", ""},
        {"version", ""},
        {"nav", ""},
    };
    f.open_main_window(true);  // the window the actions work on
    for (const auto& c : cases) {
        const auto before = f.effects().size();
        f.backend.choose_menu_entry(c.id);
        auto effects = f.effects();
        // Only the effects added since this choice are checked, so earlier actions cannot satisfy
        // the check.
        std::vector<std::string> added(effects.begin() + static_cast<long>(before), effects.end());
        if (std::string(c.effect).empty())
            EXPECT_TRUE(added.empty()) << c.id;
        else
            EXPECT_TRUE(has_line(added, c.effect)) << c.id;
    }
    // There are three scripts, one for each acting id, in the order those ids were chosen.
    const auto scripts = f.backend.window("main")->scripts;
    ASSERT_EQ(scripts.size(), 3u);
    EXPECT_TRUE(scripts[0].ends_with("/marketplace')"));
    EXPECT_TRUE(scripts[1].ends_with(std::string(context::kWebOrigin) + "')"));
    EXPECT_TRUE(scripts[2].ends_with("/my-wagers')"));
}

// Each choice flips autostart and rebuilds the menu, so the check mark follows the new state.
TEST_F(TrayFixture, AutostartSwitchesAndRefreshes) {
    f.backend.choose_menu_entry("autostart");
    EXPECT_TRUE(f.backend.autostart_enabled());
    EXPECT_NE(menu().find("Start on boot:on:on"), std::string::npos);
    f.backend.choose_menu_entry("autostart");
    EXPECT_FALSE(f.backend.autostart_enabled());
    // A failing query enables.
    f.backend.fail_autostart_query = "no access";
    f.backend.choose_menu_entry("autostart");
    // A failing query counts as disabled, so the choice enables.
    EXPECT_TRUE(f.backend.autostart_enabled());
}

// Every pointer event except a left-button click release leaves the hidden window hidden.
TEST_F(TrayFixture, OnlyALeftReleaseShowsTheWindow) {
    f.open_main_window(false);
    using platform::ButtonState;
    using platform::MouseButton;
    using platform::TrayPointerKind;
    const platform::TrayPointerEvent ignored[] = {
        {TrayPointerKind::Click, MouseButton::Left, ButtonState::Down},
        {TrayPointerKind::Click, MouseButton::Right, ButtonState::Up},
        {TrayPointerKind::Click, MouseButton::Middle, ButtonState::Up},
        {TrayPointerKind::DoubleClick, MouseButton::Left, ButtonState::Up},
        {TrayPointerKind::Enter, MouseButton::Left, ButtonState::Up},
        {TrayPointerKind::Move, MouseButton::Left, ButtonState::Up},
        {TrayPointerKind::Leave, MouseButton::Left, ButtonState::Up},
    };
    for (const auto& event : ignored) {
        f.backend.tray_pointer(event);
        EXPECT_FALSE(f.backend.window("main")->visible);
    }
    f.backend.tray_pointer({TrayPointerKind::Click, MouseButton::Left, ButtonState::Up});
    EXPECT_TRUE(f.backend.window("main")->visible);
}

// The cancel entry is built for every colour, so its failure fails the build even when the colour
// is gray.
TEST(TrayMenu, FailingCancelFailsTheBuildEvenForGray) {
    AppFixture f;
    f.backend.fail_menu_entry_id = "cancel";
    f.on_main([&] {
        auto menu = build_tray_menu(*f.app, "gray");
        ASSERT_FALSE(menu);
        EXPECT_EQ(menu.error().message, "menu entry `cancel` could not be created");
    });
}

}  // namespace
}  // namespace zuva::testing
