#pragma once
// The tray menu as a com.canonical.dbusmenu layout: numbered items with their properties.
//
// dbusmenu names items by number; our entries carry text ids. The numbers are kept stable over
// rebuilds (the same entry keeps its number), so a click in a menu that a host still shows from the
// previous revision reaches the entry the user saw.

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/base/result.hpp"
#include "platform/core/types.hpp"

namespace zuva::gtk::tray {

enum class MenuNodeKind { Plain, Check, Separator };

struct MenuNode {
    std::int32_t number = 0;  // the dbusmenu item id; 0 is the root, entries count from 1
    MenuNodeKind kind = MenuNodeKind::Plain;
    std::string entry_id;  // our id, handed back unchanged when the entry is chosen
    std::string text;
    bool enabled = true;
    bool checked = false;
};

struct MenuLayout {
    std::uint32_t revision = 0;
    std::vector<MenuNode> nodes;  // the root's children, in menu order
};

// Hands out item numbers: one per (kind, entry id, how many times that id came before it in the
// menu), for the life of the tray icon.
class MenuNumbers {
  public:
    std::int32_t number_for(MenuNodeKind kind, const std::string& entry_id, std::size_t occurrence);

  private:
    std::map<std::tuple<MenuNodeKind, std::string, std::size_t>, std::int32_t> numbers_;
    std::int32_t next_ = 1;
};

MenuLayout build_menu_layout(const platform::TrayMenu& menu, MenuNumbers& numbers, std::uint32_t revision);

const MenuNode* find_node(const MenuLayout& layout, std::int32_t number);

// dbusmenu labels mark an access key with "_"; our texts have none, so each "_" is doubled.
std::string dbusmenu_label(std::string_view text);

// The a{sv} properties of one item (the root when `node` is null), limited to `names` unless it is
// empty. Returns a floating reference.
GVariant* node_properties(const MenuNode* node, const std::vector<std::string>& names);

// The (ia{sv}av) layout below `parent` down to `depth` levels (-1: all), as GetLayout answers it,
// or null when `parent` names no item. Returns a floating reference.
GVariant* layout_variant(const MenuLayout& layout, std::int32_t parent, std::int32_t depth,
                         const std::vector<std::string>& names);

}  // namespace zuva::gtk::tray
