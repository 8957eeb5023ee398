#pragma once
// The compiled-in configuration and package metadata, and the building of the embedded context.

#include <array>
#include <memory>
#include <string_view>

#include "context/hosts.hpp"
#include "context/version.hpp"
#include "platform/base/result.hpp"
#include "platform/core/context.hpp"

namespace zuva::context {

inline constexpr std::string_view kProductName = "ZUVA";
inline constexpr std::string_view kIdentifier = "app.korvane.desktop";

// The extensions' settings as the product ships them; make_configuration copies them into the
// configuration, where tests may point the updater elsewhere.
inline constexpr std::array<std::string_view, 1> kDeepLinkSchemes = {"zuva"};
inline constexpr std::array<std::string_view, 1> kUpdaterEndpoints = {kUpdaterEndpoint};

[[nodiscard]] platform::AppConfiguration make_configuration();

// The asset table of the front-end folder, ready to move into the context thread.
[[nodiscard]] std::shared_ptr<const platform::AssetSource> prepare_asset_table();

// Builds the whole embedded context, in its fixed order. Fails only when the version text does
// not parse (or, in tests, when `version_text` is replaced).
[[nodiscard]] Result<platform::EmbeddedContext> build_app_context(
    std::shared_ptr<const platform::AssetSource> assets, std::string_view version_text = kVersionText);

}  // namespace zuva::context
