/*
 * Builds the manifest's platform keys for a target. Example: Windows x86_64 gives
 * "windows-x86_64-nsis" then "windows-x86_64", and Linux aarch64 gives "linux-aarch64".
 */
#include "platform/updater/update_target.hpp"

namespace zuva::updater {

std::vector<std::string> platform_keys(const UpdateTarget& target) {
    const std::string architecture(target.architecture);
    if (target.system == TargetSystem::Windows)
        return {"windows-" + architecture + "-nsis", "windows-" + architecture};
    return {"linux-" + architecture};
}

}  // namespace zuva::updater
