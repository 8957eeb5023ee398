/*
 * Turns a TrayMenu into a flat MenuLayout of numbered nodes and renders it as dbusmenu GVariants.
 * MenuNumbers hands out each node's number by its kind, entry id and occurrence, so a rebuilt
 * layout gives an unchanged entry the same number it had before. layout_variant renders either the
 * root, number 0, with its entries one level deep, or a single node without children.
 * node_properties gives a node's properties, keeping only the requested names.
 */
#include "platform/backend/gtk/tray/menu_layout.hpp"

#include <algorithm>
#include <variant>

namespace zuva::gtk::tray {

namespace {

// An empty name list asks for every property.
bool wanted(const std::vector<std::string>& names, std::string_view name) {
    return names.empty() || std::find(names.begin(), names.end(), name) != names.end();
}

// A value that is skipped is still floating, so sinking and then unreferencing it frees it.
void add(GVariantBuilder& builder, const std::vector<std::string>& names, const char* name, GVariant* value) {
    if (wanted(names, name))
        g_variant_builder_add(&builder, "{sv}", name, value);
    else
        g_variant_unref(g_variant_ref_sink(value));
}

// Only the root, passed as null with number 0, gets children, and each child is rendered without
// any of its own, since the layout is flat.
GVariant* node_variant(const MenuNode* node, const MenuLayout& layout, bool with_children,
                       const std::vector<std::string>& names) {
    GVariantBuilder children;
    g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
    if (node == nullptr && with_children) {
        for (const auto& child : layout.nodes)
            g_variant_builder_add(&children, "v", node_variant(&child, layout, false, names));
    }
    return g_variant_new("(i@a{sv}av)", node ? node->number : 0, node_properties(node, names), &children);
}

}  // namespace

std::int32_t MenuNumbers::number_for(MenuNodeKind kind, const std::string& entry_id, std::size_t occurrence) {
    // try_emplace stores next_ only for a new key; a known key keeps its earlier number. For
    // example, if "quit" got 3 in one build, it gets 3 again after a new entry is inserted ahead
    // of it, and the new entry takes the next free number.
    auto [where, added] = numbers_.try_emplace({kind, entry_id, occurrence}, next_);
    if (added)
        ++next_;
    return where->second;
}

MenuLayout build_menu_layout(const platform::TrayMenu& menu, MenuNumbers& numbers, std::uint32_t revision) {
    MenuLayout layout;
    layout.revision = revision;
    std::map<std::tuple<MenuNodeKind, std::string>, std::size_t> seen;
    for (const auto& entry : menu.entries) {
        MenuNode node;
        if (const auto* plain = std::get_if<platform::PlainEntry>(&entry)) {
            node.kind = MenuNodeKind::Plain;
            node.entry_id = plain->id;
            node.text = plain->text;
            node.enabled = plain->enabled;
        } else if (const auto* check = std::get_if<platform::CheckEntry>(&entry)) {
            node.kind = MenuNodeKind::Check;
            node.entry_id = check->id;
            node.text = check->text;
            node.enabled = check->enabled;
            node.checked = check->checked;
        } else {
            node.kind = MenuNodeKind::Separator;
        }
        // Entries that share a kind and id are told apart by order. Separators all have an empty
        // id, so the first separator gets occurrence 0 and the second gets 1.
        const std::size_t occurrence = seen[{node.kind, node.entry_id}]++;
        node.number = numbers.number_for(node.kind, node.entry_id, occurrence);
        layout.nodes.push_back(std::move(node));
    }
    return layout;
}

const MenuNode* find_node(const MenuLayout& layout, std::int32_t number) {
    for (const auto& node : layout.nodes) {
        if (node.number == number)
            return &node;
    }
    return nullptr;
}

// In dbusmenu a single underscore marks a mnemonic, so each underscore is doubled to show it
// literally: "a_b" becomes "a__b".
std::string dbusmenu_label(std::string_view text) {
    std::string label;
    label.reserve(text.size());
    for (char c : text) {
        if (c == '_')
            label += '_';
        label += c;
    }
    return label;
}

GVariant* node_properties(const MenuNode* node, const std::vector<std::string>& names) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    // The root carries only children-display, which presents its entries as a submenu.
    if (node == nullptr) {
        add(builder, names, "children-display", g_variant_new_string("submenu"));
        return g_variant_builder_end(&builder);
    }
    if (node->kind == MenuNodeKind::Separator) {
        add(builder, names, "type", g_variant_new_string("separator"));
        return g_variant_builder_end(&builder);
    }
    add(builder, names, "label", g_variant_new_string(dbusmenu_label(node->text).c_str()));
    add(builder, names, "enabled", g_variant_new_boolean(node->enabled));
    if (node->kind == MenuNodeKind::Check) {
        add(builder, names, "toggle-type", g_variant_new_string("checkmark"));
        add(builder, names, "toggle-state", g_variant_new_int32(node->checked ? 1 : 0));
    }
    return g_variant_builder_end(&builder);
}

GVariant* layout_variant(const MenuLayout& layout, std::int32_t parent, std::int32_t depth,
                         const std::vector<std::string>& names) {
    // A depth of 0 gives the root alone; any other depth, -1 included, gives the root with its
    // entries.
    if (parent == 0)
        return node_variant(nullptr, layout, depth != 0, names);
    const MenuNode* node = find_node(layout, parent);
    // An unknown number gives null, which the caller has to turn into an error reply.
    if (node == nullptr)
        return nullptr;
    return node_variant(node, layout, false, names);
}

}  // namespace zuva::gtk::tray
