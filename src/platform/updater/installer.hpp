#pragma once
// Turning a verified download into an installer on disk, and the command that starts it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.hpp"
#include "platform/updater/install_mode.hpp"
#include "platform/updater/zip_archive.hpp"

namespace zuva::updater {

struct PreparedInstaller {
    std::filesystem::path folder;  // the private folder that holds it
    std::filesystem::path path;
    InstallerFileKind kind;
};

// Writes the installer that `bytes` hold into a new private folder: a Windows program as
// "<app_name>-<version>-installer.exe", a compound file as "<app_name>-<version>-installer.msi", a
// ZIP archive unpacked, its first top-level "exe" or "msi" file taken. On an error the folder is
// removed again, so nothing is left behind.
[[nodiscard]] Result<PreparedInstaller> prepare_installer(std::string_view bytes, std::string_view app_name,
                                                          std::string_view version);

// What the shell is asked to run: a file and one parameter text.
struct ShellCommand {
    std::string file;
    std::string parameters;
};

// The NSIS installer itself with nsis_parameters, or the package installer (msiexec_path of
// `systemroot`) with msi_parameters for the package.
[[nodiscard]] ShellCommand installer_command(const PreparedInstaller& installer, InstallMode mode,
                                             const std::vector<std::string>& program_args,
                                             std::optional<std::string_view> systemroot);

}  // namespace zuva::updater
