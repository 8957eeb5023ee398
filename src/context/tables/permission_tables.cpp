/*
 * Turns the generated access-control rows into the permission authority. build_manifest_table
 * makes one manifest per row, with a set named "default" and one permission per permission row.
 * build_permission_authority gives each granted command key its own grant list: first one local
 * grant when the capability allows local pages, then one remote grant per template, with the web
 * host and maker domain filled in. Every grant compiles the capability's window patterns itself,
 * and a failure at any step is passed up through ZUVA_TRY.
 */
#include "context/tables/permission_tables.hpp"

#include "context/tables/acl_data.hpp"  // generated

namespace zuva::context {
namespace {

constexpr std::string_view kDefaultSet = "default";
constexpr std::string_view kWebHostSlot = "{web_host}";
constexpr std::string_view kMakerDomainSlot = "{maker_domain}";

acl::Permission make_permission(const acl_data::PermissionRow& row) {
    acl::Permission permission;
    permission.identifier = std::string(row.identifier);
    // An empty allow or deny text means no command of that kind. Each row yields at most one of
    // each.
    if (!row.allow_command.empty()) {
        permission.allow_commands.emplace_back(row.allow_command);
    }
    if (!row.deny_command.empty()) {
        permission.deny_commands.emplace_back(row.deny_command);
    }
    return permission;
}

void fill_slot(std::string& text, std::string_view slot, std::string_view value) {
    // The search resumes after the inserted value, so a value that contains the slot is not filled
    // again and the loop ends. For example, "{web_host}.{web_host}" with "a" becomes
    // "a.{web_host}" and then "a.a".
    for (std::size_t at = text.find(slot); at != std::string::npos; at = text.find(slot, at + value.size())) {
        text.replace(at, slot.size(), value);
    }
}

std::string remote_pattern_text(std::string_view templ, std::string_view web_host,
                                std::string_view maker_domain) {
    std::string text(templ);
    // The web host is filled first, so a web host that itself contains "{maker_domain}" has that
    // slot filled by the next line.
    fill_slot(text, kWebHostSlot, web_host);
    fill_slot(text, kMakerDomainSlot, maker_domain);
    return text;
}

Result<acl::CommandGrant> make_grant(acl::GrantOrigin origin) {
    acl::CommandGrant grant;
    grant.origin = std::move(origin);
    // Each grant compiles its own window patterns, as the capability lists them.
    for (std::string_view window : acl_data::kCapabilityWindows) {
        Result<acl::LabelPattern> pattern = acl::LabelPattern::compile(window);
        ZUVA_TRY(pattern);
        grant.window_patterns.push_back(std::move(pattern).value());
    }
    return grant;
}

}  // namespace

acl::ManifestTable build_manifest_table() {
    acl::ManifestTable table;
    for (const acl_data::ManifestRow& row : acl_data::kManifests) {
        acl::PermissionManifest manifest;
        manifest.default_set = acl::PermissionSet{
            std::string(kDefaultSet), std::string(),
            std::vector<std::string>(row.default_members.begin(), row.default_members.end())};
        for (const acl_data::PermissionRow& permission : row.permissions) {
            manifest.permissions.emplace(std::string(permission.identifier), make_permission(permission));
        }
        table.emplace(std::string(row.name), std::move(manifest));
    }
    return table;
}

std::span<const std::string_view> granted_command_keys() noexcept {
    return acl_data::kGrantedKeys;
}

Result<acl::PermissionAuthority> build_permission_authority(acl::ManifestTable manifests,
                                                            std::string_view web_host,
                                                            std::string_view maker_domain) {
    acl::PermissionAuthority authority;
    authority.manifests = std::move(manifests);
    for (std::string_view key : acl_data::kGrantedKeys) {
        acl::GrantList grants;
        // Room is reserved for one grant per remote template plus the one possible local grant.
        grants.reserve(std::size(acl_data::kCapabilityRemote) + 1);
        if (acl_data::kCapabilityLocal) {
            Result<acl::CommandGrant> local = make_grant(acl::GrantOrigin::local());
            ZUVA_TRY(local);
            grants.push_back(std::move(local).value());
        }
        // Every remote grant parses its own pattern.
        for (std::string_view templ : acl_data::kCapabilityRemote) {
            Result<acl::GrantOrigin> origin =
                acl::GrantOrigin::remote(remote_pattern_text(templ, web_host, maker_domain));
            ZUVA_TRY(origin);
            Result<acl::CommandGrant> grant = make_grant(std::move(origin).value());
            ZUVA_TRY(grant);
            grants.push_back(std::move(grant).value());
        }
        authority.allowed.emplace(std::string(key), std::move(grants));
    }
    authority.has_own_manifest = false;
    return authority;
}

}  // namespace zuva::context
