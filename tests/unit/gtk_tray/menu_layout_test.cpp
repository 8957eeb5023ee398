/*
 * Tests how a tray menu becomes a dbusmenu layout. build_menu_layout numbers each entry, takes
 * numbers from a MenuNumbers that lasts across rebuilds, and stamps the revision it is given.
 * layout_variant renders the tree under a parent as a GVariant, limited by depth and by property
 * names. Each result is compared with an exact printed string.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/backend/gtk/support/glib_ptr.hpp"
#include "platform/backend/gtk/tray/menu_layout.hpp"

namespace zuva::gtk::tray {
namespace {

using platform::CheckEntry;
using platform::PlainEntry;
using platform::SeparatorEntry;
using platform::TrayMenu;

TrayMenu small_menu() {
    TrayMenu menu;
    menu.entries = {PlainEntry{"show", "Open ZUVA", true}, SeparatorEntry{},
                    CheckEntry{"autostart", "Start on boot", true, true},
                    CheckEntry{"start-min", "Start minimized to tray", true, false},
                    PlainEntry{"version", "ZUVA v0.2.1", false}};
    return menu;
}

// Takes ownership of the possibly floating variant so it is freed, then prints it with type
// annotations turned off through the FALSE argument.
std::string print(GVariant* floating) {
    VariantPtr value = sink_variant(floating);
    CharPtr text(g_variant_print(value.get(), FALSE));
    return text.get();
}

TEST(TrayMenuLayout, GivesEachKindItsDbusmenuProperties) {
    MenuNumbers numbers;
    // The root is number 0 and the five entries take 1 to 5 in menu order; a checked entry gets
    // toggle-state 1, an unchecked one 0, and the separator carries only its type.
    const MenuLayout layout = build_menu_layout(small_menu(), numbers, 1);
    EXPECT_EQ(print(layout_variant(layout, 0, -1, {})),
              "(0, {'children-display': <'submenu'>}, ["
              "<(1, {'label': <'Open ZUVA'>, 'enabled': <true>}, @av [])>, "
              "<(2, {'type': <'separator'>}, @av [])>, "
              "<(3, {'label': <'Start on boot'>, 'enabled': <true>, 'toggle-type': <'checkmark'>, "
              "'toggle-state': <1>}, @av [])>, "
              "<(4, {'label': <'Start minimized to tray'>, 'enabled': <true>, 'toggle-type': <'checkmark'>, "
              "'toggle-state': <0>}, @av [])>, "
              "<(5, {'label': <'ZUVA v0.2.1'>, 'enabled': <false>}, @av [])>])");
}

TEST(TrayMenuLayout, DepthParentAndNamesLimitTheAnswer) {
    MenuNumbers numbers;
    const MenuLayout layout = build_menu_layout(small_menu(), numbers, 1);
    // Depth 0 keeps the root's own properties but drops its children; a name list keeps only those
    // properties, so a separator asked for its label gives an empty map; an unknown number such as
    // 6, or -1, gives nullptr.
    EXPECT_EQ(print(layout_variant(layout, 0, 0, {})), "(0, {'children-display': <'submenu'>}, [])");
    EXPECT_EQ(print(layout_variant(layout, 3, -1, {"toggle-state"})), "(3, {'toggle-state': <1>}, [])");
    EXPECT_EQ(print(layout_variant(layout, 2, -1, {"label"})), "(2, {}, [])");
    EXPECT_EQ(layout_variant(layout, 6, -1, {}), nullptr);
    EXPECT_EQ(layout_variant(layout, -1, -1, {}), nullptr);
}

TEST(TrayMenuLayout, EntriesKeepTheirNumbersOverRebuilds) {
    MenuNumbers numbers;
    const MenuLayout first = build_menu_layout(small_menu(), numbers, 1);
    TrayMenu longer = small_menu();
    longer.entries.insert(longer.entries.begin() + 1, PlainEntry{"cancel", "Cancel open wager", true});
    longer.entries.insert(longer.entries.begin() + 1, SeparatorEntry{});
    const MenuLayout second = build_menu_layout(longer, numbers, 2);
    EXPECT_EQ(second.revision, 2u);
    ASSERT_EQ(second.nodes.size(), 7u);
    // show, then a new separator and "cancel" (new numbers), then the old entries with their own.
    std::vector<std::int32_t> seen;
    for (const auto& node : second.nodes) seen.push_back(node.number);
    // show keeps 1, the first separator takes 2, "cancel" gets 6 and the second separator 7, the
    // next numbers after the highest so far, and the last three entries keep 3, 4 and 5.
    EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 2, 6, 7, 3, 4, 5}));
    EXPECT_EQ(find_node(second, 6)->entry_id, "cancel");
    // The rebuild leaves the first layout unchanged, and number 6 was never part of it.
    EXPECT_EQ(find_node(first, 6), nullptr);
}

TEST(TrayMenuLayout, RepeatedIdsGetNumbersOfTheirOwn) {
    TrayMenu menu;
    menu.entries = {PlainEntry{"same", "One", true}, PlainEntry{"same", "Two", true},
                    CheckEntry{"same", "Three", true, false}};
    MenuNumbers numbers;
    // Entries are numbered by position, not by id, so three entries that share "same" get 1, 2 and
    // 3.
    const MenuLayout layout = build_menu_layout(menu, numbers, 1);
    ASSERT_EQ(layout.nodes.size(), 3u);
    EXPECT_EQ(layout.nodes[0].number, 1);
    EXPECT_EQ(layout.nodes[1].number, 2);
    EXPECT_EQ(layout.nodes[2].number, 3);
    EXPECT_EQ(layout.nodes[1].entry_id, "same");
}

TEST(TrayMenuLayout, UnderscoresAreNoAccessKeys) {
    // Every underscore is doubled so that none is read as an access-key marker: "a_b__c" becomes
    // "a__b____c".
    EXPECT_EQ(dbusmenu_label("Open ZUVA"), "Open ZUVA");
    EXPECT_EQ(dbusmenu_label("a_b__c"), "a__b____c");
    EXPECT_EQ(dbusmenu_label("_"), "__");
}

}  // namespace
}  // namespace zuva::gtk::tray
