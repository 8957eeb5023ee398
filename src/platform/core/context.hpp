#pragma once
// The embedded application context: everything the framework needs from the product besides code,
// built once per start and owned by the application afterwards.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/types.hpp"
#include "platform/semver/version.hpp"

namespace zuva::acl {
struct PermissionAuthority;
}

namespace zuva::platform {

// The deep-link extension's settings: the link schemes a first launch may be given.
struct DeepLinkSettings {
    std::vector<std::string> schemes;
};

// The updater's settings: where the release manifest is, and the minisign public key (Base64 of
// the key file) that its downloads are signed with.
struct UpdaterSettings {
    std::vector<std::string> endpoints;
    std::string pubkey;
};

// The settings of the extensions that take any; an extension left out here has none.
struct ExtensionSettings {
    std::optional<DeepLinkSettings> deep_link;
    std::optional<UpdaterSettings> updater;
};

struct AppConfiguration {
    std::optional<std::string> product_name;
    std::optional<std::string> version;
    std::string identifier;
    std::optional<std::string> frontend_folder;
    std::vector<std::string> bundle_icons;
    std::vector<std::string> windows;  // declared windows: none
    std::optional<std::string> content_security_policy;
    bool global_api = false;
    bool freeze_prototype = false;
    ExtensionSettings extension_settings;
};

struct PackageMetadata {
    std::string name;
    semver::Version version;
    std::string_view authors;
    std::string_view description;
    std::string_view package_name;
};

// The pages of the front-end folder, by exact path.
class AssetSource {
  public:
    virtual ~AssetSource() = default;
    // The page's bytes, unpacked; nothing when no entry has exactly this path.
    virtual std::optional<std::string> lookup(std::string_view path) const = 0;
};

struct EmbeddedContext {
    AppConfiguration configuration;
    std::shared_ptr<const AssetSource> assets;
    PackageMetadata package_metadata;
    std::shared_ptr<const acl::PermissionAuthority> permission_authority;
    std::optional<IconImage> default_window_icon;
    std::optional<std::vector<std::uint8_t>> application_icon;
    std::optional<IconImage> tray_icon;
    std::optional<std::vector<std::string_view>> global_scripts;
};

}  // namespace zuva::platform
