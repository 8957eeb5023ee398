// The resolved grants: the 97 command keys, their three grants each, and how they came about.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "context/tables/permission_tables.hpp"
#include "platform/acl/reference.hpp"

namespace zuva::context {
namespace {

// These are the hosts passed to build_permission_authority, which become the two remote grant
// patterns checked below.
constexpr std::string_view kWebHost = "app.zuva.example";
constexpr std::string_view kMakerDomain = "korvane.example";

// Collects each command's key() in the order given, so the lists compare element by element.
std::vector<std::string> keys_of(const std::vector<acl::GrantedCommand>& commands) {
    std::vector<std::string> keys;
    for (const acl::GrantedCommand& command : commands) keys.push_back(command.key());
    return keys;
}

TEST(Resolution, DefaultSetsReachNinetySevenCommands) {
    const acl::ManifestTable table = build_manifest_table();
    Result<std::vector<acl::GrantedCommand>> core = acl::resolve_reference(table, "core:default");
    ASSERT_TRUE(core) << core.error().message;
    // core:default must give 92 commands. The per-group counts below add up to the same 92.
    EXPECT_EQ(core->size(), 92u);
    std::map<std::string, int> per_group;
    for (const acl::GrantedCommand& command : *core) ++per_group[command.group];
    const std::map<std::string, int> expected = {{"app", 8},   {"event", 4},   {"image", 5},
                                                 {"menu", 22}, {"path", 8},    {"resources", 1},
                                                 {"tray", 12}, {"webview", 4}, {"window", 28}};
    EXPECT_EQ(per_group, expected);
    const std::vector<std::string> core_keys = keys_of(*core);
    const auto has = [&](std::string_view key) {
        return std::find(core_keys.begin(), core_keys.end(), key) != core_keys.end();
    };
    EXPECT_TRUE(has("plugin:webview|internal_toggle_devtools"));
    EXPECT_TRUE(has("plugin:window|internal_toggle_maximize"));
    EXPECT_TRUE(has("plugin:resources|close"));
    EXPECT_TRUE(has("plugin:app|framework_version"));
    EXPECT_FALSE(has("plugin:window|set_size"));
    EXPECT_FALSE(has("plugin:window|close"));

    Result<std::vector<acl::GrantedCommand>> deep_link = acl::resolve_reference(table, "deep-link:default");
    ASSERT_TRUE(deep_link);
    EXPECT_EQ(keys_of(*deep_link), std::vector<std::string>{"plugin:deep-link|get_current"});
    Result<std::vector<acl::GrantedCommand>> updater = acl::resolve_reference(table, "updater:default");
    ASSERT_TRUE(updater);
    // One deep-link and four updater commands, added to the 92 core ones, give 97 keys.
    EXPECT_EQ(updater->size(), 4u);

    // The build-time resolution and this one agree on the same 97 keys.
    std::vector<std::string> all = core_keys;
    for (const auto* more : {&*deep_link, &*updater}) {
        for (const std::string& key : keys_of(*more)) all.push_back(key);
    }
    // After sorting, adjacent_find finds any key given by two sets, since a duplicate would sit
    // next to its twin.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "no duplicates";
    const std::span<const std::string_view> granted = granted_command_keys();
    // The sorted list must equal granted_command_keys one element at a time. So that table is
    // sorted as well and holds exactly these 97 keys.
    EXPECT_EQ(all, std::vector<std::string>(granted.begin(), granted.end()));
}

TEST(Authority, HoldsThreeGrantsForEachOfNinetySevenKeys) {
    Result<acl::PermissionAuthority> built =
        build_permission_authority(build_manifest_table(), kWebHost, kMakerDomain);
    ASSERT_TRUE(built) << built.error().message;
    const acl::PermissionAuthority& authority = *built;
    // 14 manifests make up the authority, with no denials, no scopes and no manifest of the
    // application's own.
    EXPECT_EQ(authority.manifests.size(), 14u);
    EXPECT_TRUE(authority.denied.empty());
    EXPECT_TRUE(authority.command_scopes.empty());
    EXPECT_TRUE(authority.shared_scopes.empty());
    EXPECT_FALSE(authority.has_own_manifest);
    ASSERT_EQ(authority.allowed.size(), 97u);

    std::set<const url::OriginPattern*> compiled;
    std::size_t grants = 0;
    std::size_t remote = 0;
    std::set<std::string> groups;
    for (const auto& [key, list] : authority.allowed) {
        SCOPED_TRACE(key);
        // Every key has three grants in a fixed order: local, then the exact web host, then the
        // maker's wildcard.
        ASSERT_EQ(list.size(), 3u);
        EXPECT_TRUE(list[0].origin.is_local());
        EXPECT_EQ(list[1].origin.pattern_text(), "https://app.zuva.example");
        EXPECT_EQ(list[2].origin.pattern_text(), "https://*.korvane.example");
        for (const acl::CommandGrant& grant : list) {
            ++grants;
            ASSERT_EQ(grant.window_patterns.size(), 1u);
            EXPECT_EQ(grant.window_patterns[0].text(), "main");
            EXPECT_TRUE(grant.webview_patterns.empty());
            EXPECT_FALSE(grant.scope_key);
            if (!grant.origin.is_local()) {
                ++remote;
                // Records the address of each remote grant's compiled pattern, so shared objects
                // can be counted.
                compiled.insert(grant.origin.pattern().get());
            }
        }
        // Keeps the key up to and including '|', so "plugin:window|title" gives "plugin:window|".
        groups.insert(key.substr(0, key.find('|') + 1));
    }
    // 97 keys × 3 grants = 291 grants in all, of which 97 × 2 = 194 are remote.
    EXPECT_EQ(grants, 291u);
    EXPECT_EQ(remote, 194u);
    // 194 distinct addresses mean no two remote grants share a compiled object, even when their
    // pattern text is the same.
    EXPECT_EQ(compiled.size(), 194u) << "every remote grant has its own compiled pattern";
    const std::set<std::string> expected_groups = {
        "plugin:app|",     "plugin:deep-link|", "plugin:event|",     "plugin:image|",
        "plugin:menu|",    "plugin:path|",      "plugin:resources|", "plugin:tray|",
        "plugin:updater|", "plugin:webview|",   "plugin:window|"};
    EXPECT_EQ(groups, expected_groups);
    // None of these keys were granted, so each must be missing from the table.
    for (std::string_view absent : {"plugin:autostart|enable", "plugin:notification|notify",
                                    "plugin:deep-link|register", "set_tray_state", "plugin:window|show"}) {
        EXPECT_FALSE(authority.allowed.contains(absent)) << absent;
    }
}

TEST(Authority, CopiesOfAGrantShareItsCompiledPattern) {
    Result<acl::PermissionAuthority> built =
        build_permission_authority(build_manifest_table(), kWebHost, kMakerDomain);
    ASSERT_TRUE(built);
    // Index 1 is the web-host grant, which has a compiled pattern to share.
    const acl::CommandGrant& stored = built->allowed.at("plugin:window|title")[1];
    const acl::CommandGrant copy = stored;
    EXPECT_EQ(copy.origin.pattern().get(), stored.origin.pattern().get());
    // A count of two means the stored grant and the copy hold the pattern, and nothing else does.
    EXPECT_EQ(stored.origin.pattern().use_count(), 2);
}

TEST(Authority, AHostThatGivesNoPatternFailsTheBuild) {
    Result<acl::PermissionAuthority> built =
        build_permission_authority(build_manifest_table(), "[", kMakerDomain);
    EXPECT_FALSE(built);
}

}  // namespace
}  // namespace zuva::context
