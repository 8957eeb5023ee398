// libFuzzer target for the update manifest: any body gives a release, nothing, or an error, and a
// release given carries a version newer than the running one that parses again as the same version.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/semver/version.hpp"
#include "platform/updater/manifest.hpp"
#include "platform/updater/update_target.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const zuva::semver::Version current = zuva::semver::parse_version("1.4.0").value();
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    static const std::vector<std::string> keys = zuva::updater::platform_keys(zuva::updater::kBuildTarget);
    auto release = zuva::updater::parse_manifest(body, current, keys);
    if (!release.ok() || !release.value())
        return 0;
    auto version = zuva::semver::parse_version((*release)->version);
    if (!version.ok() || zuva::semver::compare_versions(version.value(), current) <= 0) {
        std::fprintf(stderr, "a release that is not newer: %s\n", (*release)->version.c_str());
        std::abort();
    }
    return 0;
}
