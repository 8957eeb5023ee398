#pragma once
// The permission manifests of the command groups and the grants that pages in the main window get.
// Both come from constant data made at build time; building them only copies that data.

#include <span>
#include <string_view>

#include "platform/acl/authority.hpp"
#include "platform/acl/manifest.hpp"
#include "platform/base/result.hpp"

namespace zuva::context {

// The name of the application group's query for the framework's own version.
inline constexpr std::string_view kFrameworkVersionCommand = "framework_version";

// The fourteen manifests with their 380 permissions and default sets.
[[nodiscard]] acl::ManifestTable build_manifest_table();

// The 97 granted command keys ("plugin:<group>|<command>"), in byte order.
[[nodiscard]] std::span<const std::string_view> granted_command_keys() noexcept;

// The authority record: `manifests`, and for each granted key three grants for the window "main":
// local pages, "https://" + web_host, and "https://*." + maker_domain. Fails only when a pattern made
// from the hosts does not compile.
[[nodiscard]] Result<acl::PermissionAuthority> build_permission_authority(acl::ManifestTable manifests,
                                                                          std::string_view web_host,
                                                                          std::string_view maker_domain);

}  // namespace zuva::context
