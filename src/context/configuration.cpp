/*
 * Builds the program's compiled-in configuration and the embedded context the framework starts
 * from. make_configuration fills names, icons and the deep-link and updater settings from the
 * header's constants. build_app_context starts from that configuration, puts the given version
 * text into it, parses the same text as the package version, builds the permission authority from
 * the generated manifests and the two host constants, and copies in the window icon and the global
 * scripts. prepare_asset_table wraps the constant asset table so that each lookup hands back its
 * own copy of a page.
 */
#include "context/configuration.hpp"

#include "context/hosts.hpp"
#include "context/tables/asset_table.hpp"
#include "context/tables/global_scripts.hpp"
#include "context/tables/icons.hpp"
#include "context/tables/permission_tables.hpp"
#include "platform/acl/authority.hpp"
#include "platform/semver/version.hpp"

namespace zuva::context {

namespace {

// The framework reads pages through this view of the constant asset table.
class EmbeddedAssets final : public platform::AssetSource {
  public:
    explicit EmbeddedAssets(AssetTable table) : table_(table) {}
    // Each lookup unpacks the stored brotli stream anew through AssetTable::find and copies the
    // bytes into a string. A path not in the table and a stream that does not unpack both give
    // nothing, so a caller cannot tell the two apart.
    std::optional<std::string> lookup(std::string_view path) const override {
        auto bytes = table_.find(path);
        if (!bytes)
            return std::nullopt;
        return std::string(bytes->begin(), bytes->end());
    }

  private:
    AssetTable table_;
};

}  // namespace

platform::AppConfiguration make_configuration() {
    platform::AppConfiguration config;
    config.product_name = std::string(kProductName);
    config.version = std::string(kVersionText);
    config.identifier = std::string(kIdentifier);
    config.frontend_folder = "../dist";
    config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.png"};
    config.global_api = true;
    config.freeze_prototype = false;

    config.extension_settings.deep_link =
        platform::DeepLinkSettings{{kDeepLinkSchemes.begin(), kDeepLinkSchemes.end()}};
    config.extension_settings.updater = platform::UpdaterSettings{
        {kUpdaterEndpoints.begin(), kUpdaterEndpoints.end()}, std::string(kUpdaterPubkey)};
    return config;
}

std::shared_ptr<const platform::AssetSource> prepare_asset_table() {
    return std::make_shared<EmbeddedAssets>(embedded_asset_table());
}

Result<platform::EmbeddedContext> build_app_context(std::shared_ptr<const platform::AssetSource> assets,
                                                    std::string_view version_text) {
    platform::EmbeddedContext context;
    context.configuration = make_configuration();
    // The package version is the configuration's version text, parsed: one text for both.
    context.configuration.version = std::string(version_text);
    context.assets = std::move(assets);

    // When the text does not parse, the error names the text and the context is never returned, so
    // no configuration leaves here with a version that is not semantic.
    auto version = semver::parse_version(version_text);
    if (!version)
        return Error("the package version `" + std::string(version_text) +
                     "` is not a semantic version: " + version.error().message);
    context.package_metadata.name = std::string(kProductName);
    context.package_metadata.version = std::move(version).value();
    context.package_metadata.authors = "ZUVA";
    context.package_metadata.description = "ZUVA desktop tray app";
    context.package_metadata.package_name = "zuva-desktop";

    // A fresh manifest table is built on every call. The finished authority is then shared
    // read-only.
    auto authority = build_permission_authority(build_manifest_table(), kWebAuthority, kMakerAuthority);
    ZUVA_TRY(authority);
    context.permission_authority =
        std::make_shared<const acl::PermissionAuthority>(std::move(authority).value());

    const IconView icon = default_window_icon();
    // The icon's pixels are copied into an owned buffer of 32 x 32 x 4 bytes, so the context no
    // longer refers to the constant table.
    context.default_window_icon = image::IconImage{
        std::vector<std::uint8_t>(icon.rgba.begin(), icon.rgba.end()), icon.width, icon.height};
    context.global_scripts = std::vector<std::string_view>(global_scripts().begin(), global_scripts().end());
    return context;
}

}  // namespace zuva::context
