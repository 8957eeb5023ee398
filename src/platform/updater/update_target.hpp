#pragma once
// What an update is for: the system and architecture that the program was built for. It decides
// the manifest's platform keys and what a verified download must be and how it is installed.

#include <string>
#include <string_view>
#include <vector>

namespace zuva::updater {

enum class TargetSystem {
    Windows,  // the download is an installer (NSIS, MSI, or a ZIP holding one) that is started
    Linux,    // the download is the new program file itself, which replaces the running one
};

struct UpdateTarget {
    TargetSystem system;
    // The architecture as update manifests name it: "x86_64", "aarch64".
    std::string_view architecture;
};

// The build's own target, fixed when the program is compiled; never read from text at run time.
#if defined(_WIN32)
inline constexpr UpdateTarget kBuildTarget{TargetSystem::Windows, "x86_64"};
#elif defined(__linux__) && defined(__x86_64__)
inline constexpr UpdateTarget kBuildTarget{TargetSystem::Linux, "x86_64"};
#elif defined(__linux__) && defined(__aarch64__)
inline constexpr UpdateTarget kBuildTarget{TargetSystem::Linux, "aarch64"};
#else
#error "updates are not defined for this target"
#endif

// The keys of "platforms" that a manifest is looked up under, in this order. Windows: the
// operating system, the architecture and the packaged program's installer kind ("nsis"), then the
// same without the installer kind. Linux: "linux-" and the architecture.
[[nodiscard]] std::vector<std::string> platform_keys(const UpdateTarget& target);

}  // namespace zuva::updater
