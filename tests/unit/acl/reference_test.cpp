// Reference splitting and resolution, on a small table that has the same shape as the real one.

#include <gtest/gtest.h>

#include "platform/acl/reference.hpp"

namespace zuva::acl {
namespace {

// A permission whose only effect is to allow the one command.
Permission allow(std::string name, std::string command) {
    Permission permission;
    permission.identifier = std::move(name);
    permission.allow_commands = {std::move(command)};
    return permission;
}

// A permission whose only effect is to deny the one command; resolving it adds no command.
Permission deny(std::string name, std::string command) {
    Permission permission;
    permission.identifier = std::move(name);
    permission.deny_commands = {std::move(command)};
    return permission;
}

// Keys each permission by its identifier. The default set is named "default", its second field is
// empty, and it lists the given members in order.
PermissionManifest manifest(std::vector<Permission> permissions, std::vector<std::string> defaults) {
    PermissionManifest out;
    for (Permission& permission : permissions) {
        std::string key = permission.identifier;
        out.permissions.emplace(std::move(key), std::move(permission));
    }
    out.default_set = PermissionSet{"default", "", std::move(defaults)};
    return out;
}

// "core" has no permissions, only a default set that points at two other manifests. The
// "core:window" default names "allow-title" twice. The "core:path" default mixes an allow with a
// deny. "loop" refers to itself, and "broken" refers to a manifest that is not in the table.
ManifestTable small_table() {
    ManifestTable table;
    table.emplace("core", manifest({}, {"core:window:default", "core:path:default"}));
    table.emplace("core:window", manifest({allow("allow-show", "show"), deny("deny-show", "show"),
                                           allow("allow-title", "title"), deny("deny-title", "title")},
                                          {"allow-title", "allow-title"}));
    table.emplace("core:path", manifest({allow("allow-join", "join"), deny("deny-join", "join")},
                                        {"allow-join", "deny-join"}));
    table.emplace("deep-link", manifest({allow("allow-get-current", "get_current")}, {"allow-get-current"}));
    table.emplace("loop", manifest({}, {"loop:default"}));
    table.emplace("broken", manifest({}, {"nowhere:default"}));
    return table;
}

// A member that has a colon is split at its last colon and the holder is ignored, so
// "core:path:default" gives {"core:path", "default"}. A member without a colon becomes an entry of
// the holder, so "allow-new" in "core:tray" gives {"core:tray", "allow-new"}. Empty parts are
// kept, not rejected.
TEST(SplitReference, SplitsAtTheLastColon) {
    struct Case {
        std::string_view member;
        std::string_view holder;
        EntryReference expected;
    };
    const Case cases[] = {
        {"core:path:default", "core", {"core:path", "default"}},
        {"deep-link:default", "", {"deep-link", "default"}},
        {"allow-new", "core:tray", {"core:tray", "allow-new"}},
        {"core:", "x", {"core", ""}},
        {":default", "x", {"", "default"}},
        {"", "core:menu", {"core:menu", ""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(split_reference(c.member, c.holder), c.expected) << c.member;
    }
}

// Only an exact leading "core:" is dropped: "x-core:window" keeps its whole text, and bare "core"
// stays "core". command_key then wraps a group and a command as "plugin:<group>|<command>".
TEST(CommandGroup, DropsOnlyALeadingCorePrefix) {
    EXPECT_EQ(command_group("core:window"), "window");
    EXPECT_EQ(command_group("core:resources"), "resources");
    EXPECT_EQ(command_group("deep-link"), "deep-link");
    EXPECT_EQ(command_group("core"), "core");
    EXPECT_EQ(command_group("x-core:window"), "x-core:window");
    EXPECT_EQ(command_key("window", "is_visible"), "plugin:window|is_visible");
}

// Trace: "core:default" leads to "core:window:default", whose two "allow-title" entries give one
// {"window","title"}. It then leads to "core:path:default", where "allow-join" gives
// {"path","join"} and "deny-join" adds nothing. The result follows the order of the default sets.
TEST(ResolveReference, FollowsSetsIntoPermissionsOnceEach) {
    const ManifestTable table = small_table();
    Result<std::vector<GrantedCommand>> core = resolve_reference(table, "core:default");
    ASSERT_TRUE(core) << core.error().message;
    // "allow-title" twice gives one command; "deny-join" allows nothing.
    const std::vector<GrantedCommand> expected = {{"window", "title"}, {"path", "join"}};
    EXPECT_EQ(*core, expected);
    EXPECT_EQ((*core)[0].key(), "plugin:window|title");

    // A bare entry name is looked up in the holder given as the third argument.
    Result<std::vector<GrantedCommand>> bare = resolve_reference(table, "allow-show", "core:window");
    ASSERT_TRUE(bare);
    EXPECT_EQ(*bare, (std::vector<GrantedCommand>{{"window", "show"}}));

    // Resolving a deny-only permission succeeds but grants nothing.
    Result<std::vector<GrantedCommand>> denied = resolve_reference(table, "core:window:deny-show");
    ASSERT_TRUE(denied);
    EXPECT_TRUE(denied->empty());
}

// The names are matched case- and space-exactly. A missing permission, a missing manifest, a set
// that reaches itself, a set that points at an absent manifest and a bare "default" with no holder
// all fail rather than resolving to nothing.
TEST(ResolveReference, FailsOnMissingEntriesAndLoops) {
    const ManifestTable table = small_table();
    for (std::string_view reference :
         {"Core:default", "core :default", "core:window:allow-hide", "single-instance:default",
          "loop:default", "broken:default", "default"}) {
        EXPECT_FALSE(resolve_reference(table, reference)) << reference;
    }
}

}  // namespace
}  // namespace zuva::acl
