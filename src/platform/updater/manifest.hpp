#pragma once
// The update manifest: the JSON object that the update endpoint answers with, read by fixed rules.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.hpp"
#include "platform/semver/version.hpp"
#include "platform/updater/update_info.hpp"

namespace zuva::updater {

// Reads a manifest body and decides whether it offers a release newer than `current`.
//
// The body must be one JSON object. "version" (or, without it, "name") is a text whose leading
// letters "v" are all removed before the rest is parsed as a strict semantic version. "pub_date",
// when present, must be an RFC 3339 date-time; "notes", when present, a text. The download comes
// from the first of kPlatformKeys present in "platforms", or from the top-level "url" and
// "signature" when "platforms" is absent; each entry's "url" must parse as a URL by the URL
// Standard (the download uses its serialisation) and its "signature" must be a text. A member whose value is
// null counts as absent.
//
// Gives the release only when its version is greater than `current` by compare_versions; nothing
// when it is equal or lower; an error when any rule above is broken.
[[nodiscard]] Result<std::optional<UpdateInfo>> parse_manifest(std::string_view body,
                                                               const semver::Version& current,
                                                               const std::vector<std::string>& platform_keys);

}  // namespace zuva::updater
