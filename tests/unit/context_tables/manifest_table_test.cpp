// The permission manifests: their names, counts, the naming rule and the default sets.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "context/tables/permission_tables.hpp"

namespace zuva::context {
namespace {

// Turns each underscore into a dash, so the command "remove_at" gives the "remove-at" in
// "allow-remove-at" and "deny-remove-at"; every other character passes unchanged.
std::string dashed(std::string command) {
    for (char& c : command) {
        if (c == '_')
            c = '-';
    }
    return command;
}

class ManifestTableTest : public ::testing::Test {
  protected:
    // Built once per test by the fixture, so each test reads its own table.
    const acl::ManifestTable table = build_manifest_table();

    // Finds a manifest by exact name; a missing name records a failure that names it.
    const acl::PermissionManifest& manifest(std::string_view name) const {
        const auto it = table.find(name);
        EXPECT_NE(it, table.end()) << name;
        return it->second;
    }
};

TEST_F(ManifestTableTest, HoldsFourteenManifestsInByteOrder) {
    std::vector<std::string> names;
    // The table's own iteration order is checked, so the expected list is sorted by bytes: "core"
    // comes before "core:app" because it is a prefix of it, and every "core:" name comes before
    // "deep-link".
    for (const auto& [name, _] : table) names.push_back(name);
    const std::vector<std::string> expected = {
        "autostart",   "core",      "core:app",       "core:event", "core:image",
        "core:menu",   "core:path", "core:resources", "core:tray",  "core:webview",
        "core:window", "deep-link", "notification",   "updater"};
    EXPECT_EQ(names, expected);
    // Near misses must all be absent: a change of case, a trailing colon or space, and the empty
    // name.
    for (std::string_view missing : {"single-instance", "Core", "core:", "core ", ""}) {
        EXPECT_FALSE(table.contains(missing)) << missing;
    }
}

TEST_F(ManifestTableTest, CountsPerManifestAndInTotal) {
    struct Row {
        std::string_view name;
        std::size_t commands;
        std::size_t defaults;
    };
    // Each row gives the distinct commands and the default members of one manifest; the commands
    // add up to 190 (3+0+15+4+5+22+8+1+12+18+78+4+16+4).
    const Row rows[] = {{"autostart", 3, 3},      {"core", 0, 9},           {"core:app", 15, 8},
                        {"core:event", 4, 4},     {"core:image", 5, 5},     {"core:menu", 22, 22},
                        {"core:path", 8, 8},      {"core:resources", 1, 1}, {"core:tray", 12, 12},
                        {"core:webview", 18, 4},  {"core:window", 78, 28},  {"deep-link", 4, 1},
                        {"notification", 16, 16}, {"updater", 4, 4}};
    std::size_t permissions = 0;
    std::size_t commands = 0;
    std::set<std::string> distinct;
    for (const Row& row : rows) {
        const acl::PermissionManifest& m = manifest(row.name);
        std::set<std::string> own;
        for (const auto& [_, permission] : m.permissions) {
            own.insert(permission.allow_commands.begin(), permission.allow_commands.end());
            own.insert(permission.deny_commands.begin(), permission.deny_commands.end());
        }
        EXPECT_EQ(own.size(), row.commands) << row.name;
        // Each command has one allow and one deny permission, so a manifest holds twice its
        // command count; core:window's 78 commands give 156 permissions.
        EXPECT_EQ(m.permissions.size(), 2 * row.commands) << row.name;
        ASSERT_TRUE(m.default_set) << row.name;
        EXPECT_EQ(m.default_set->members.size(), row.defaults) << row.name;
        permissions += m.permissions.size();
        commands += own.size();
        distinct.insert(own.begin(), own.end());
    }
    EXPECT_EQ(permissions, 380u);
    EXPECT_EQ(commands, 190u);
    // The 190 commands name only 179 distinct commands, because 11 of them repeat a name already
    // counted in another manifest, as "new" does in core:menu, core:tray and core:image.
    EXPECT_EQ(distinct.size(), 179u);
}

TEST_F(ManifestTableTest, EveryPermissionFollowsTheNamingRule) {
    for (const auto& [name, m] : table) {
        bool seen_deny = false;
        for (const auto& [key, p] : m.permissions) {
            SCOPED_TRACE(name + " " + key);
            EXPECT_EQ(p.identifier, key);
            // Only the identifier and the commands are filled in; every optional field must stay
            // empty.
            EXPECT_FALSE(p.version);
            EXPECT_FALSE(p.description);
            EXPECT_FALSE(p.allow_scopes);
            EXPECT_FALSE(p.deny_scopes);
            EXPECT_FALSE(p.platforms);
            // Each permission names exactly one command, in either its allow list or its deny
            // list.
            ASSERT_EQ(p.allow_commands.size() + p.deny_commands.size(), 1u);
            if (p.allow_commands.size() == 1) {
                // Keys come in sorted order and "allow-" sorts before "deny-", so once a deny key
                // has been seen no allow key may follow.
                EXPECT_FALSE(seen_deny) << "allow- names sort before deny- names";
                EXPECT_EQ(key, "allow-" + dashed(p.allow_commands[0]));
                // Its partner denies the same command.
                const auto partner = m.permissions.find("deny-" + dashed(p.allow_commands[0]));
                ASSERT_NE(partner, m.permissions.end());
                EXPECT_EQ(partner->second.deny_commands, p.allow_commands);
            } else {
                seen_deny = true;
                EXPECT_EQ(key, "deny-" + dashed(p.deny_commands[0]));
            }
        }
        EXPECT_TRUE(m.other_sets.empty()) << name;
        EXPECT_FALSE(m.scope_schema) << name;
        ASSERT_TRUE(m.default_set);
        EXPECT_EQ(m.default_set->identifier, "default");
        EXPECT_EQ(m.default_set->description, "");
        // core is skipped because its default members are other manifests' default sets, such as
        // "core:path:default", and it holds no permissions of its own.
        if (name == "core")
            continue;
        // Every other default member must name an allow permission of the same manifest, never a
        // deny one.
        for (const std::string& member : m.default_set->members) {
            const auto it = m.permissions.find(member);
            ASSERT_NE(it, m.permissions.end()) << name << " " << member;
            EXPECT_EQ(it->second.allow_commands.size(), 1u) << name << " " << member;
        }
    }
}

TEST_F(ManifestTableTest, DefaultSetsKeepTheirStoredOrder) {
    // Stored order, not sorted order: core:path comes before core:event.
    const std::vector<std::string> core = {
        "core:path:default",      "core:event:default", "core:window:default",
        "core:webview:default",   "core:app:default",   "core:image:default",
        "core:resources:default", "core:menu:default",  "core:tray:default"};
    EXPECT_TRUE(manifest("core").permissions.empty());
    EXPECT_EQ(manifest("core").default_set->members, core);
    EXPECT_EQ(manifest("autostart").default_set->members,
              (std::vector<std::string>{"allow-enable", "allow-disable", "allow-is-enabled"}));
    EXPECT_EQ(manifest("updater").default_set->members,
              (std::vector<std::string>{"allow-check", "allow-download", "allow-install",
                                        "allow-download-and-install"}));
    const std::vector<std::string>& app = manifest("core:app").default_set->members;
    ASSERT_EQ(app.size(), 8u);
    EXPECT_EQ(app[0], "allow-version");
    // Compared through the shared constant instead of a literal, so the expected name follows
    // whatever command that constant holds.
    EXPECT_EQ(app[2], "allow-" + dashed(std::string(kFrameworkVersionCommand)));
    EXPECT_EQ(app[7], "allow-supports-multiple-windows");
}

TEST_F(ManifestTableTest, LooksUpPermissionsByExactNameWithinOneManifest) {
    const acl::PermissionManifest& menu = manifest("core:menu");
    const acl::Permission& allow = menu.permissions.at("allow-remove-at");
    EXPECT_EQ(allow.allow_commands, std::vector<std::string>{"remove_at"});
    EXPECT_TRUE(allow.deny_commands.empty());
    const acl::Permission& deny = menu.permissions.at("deny-remove-at");
    EXPECT_EQ(deny.deny_commands, std::vector<std::string>{"remove_at"});
    EXPECT_TRUE(deny.allow_commands.empty());

    const acl::Permission& tray_new = manifest("core:tray").permissions.at("allow-new");
    const acl::Permission& image_new = manifest("core:image").permissions.at("allow-new");
    const acl::Permission& menu_new = menu.permissions.at("allow-new");
    // Three manifests each define "allow-new"; distinct addresses show that each manifest keeps an
    // entry of its own.
    EXPECT_NE(&tray_new, &image_new);
    EXPECT_NE(&tray_new, &menu_new);
    EXPECT_EQ(tray_new.allow_commands, std::vector<std::string>{"new"});
    // Lookup is exact: a change of case or a trailing space misses.
    EXPECT_FALSE(menu.permissions.contains("Allow-new"));
    EXPECT_FALSE(menu.permissions.contains("allow-new "));

    // A long command name has every underscore turned into a dash in its key.
    const acl::Permission& template_icon =
        manifest("core:tray").permissions.at("allow-set-icon-with-as-template");
    EXPECT_EQ(template_icon.allow_commands, std::vector<std::string>{"set_icon_with_as_template"});
    EXPECT_TRUE(manifest("core:app").permissions.contains("deny-framework-version"));
    EXPECT_TRUE(manifest("autostart").permissions.contains("deny-is-enabled"));
}

}  // namespace
}  // namespace zuva::context
