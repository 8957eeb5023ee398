/*
 * Puts a downloaded installer on disk and builds the shell command that runs it. prepare_installer
 * first tells the payload kind, then makes a private folder and has place_installer either unpack
 * a ZIP and search it or write the bytes under a built name. installer_command later turns the
 * resulting PreparedInstaller into either a direct run of the NSIS file or a call to the package
 * installer.
 */
#include "platform/updater/installer.hpp"

#include "platform/updater/installer_kind.hpp"
#include "platform/updater/installer_parameters.hpp"
#include "platform/updater/private_files.hpp"

namespace zuva::updater {
namespace {

Result<PreparedInstaller> place_installer(std::string_view bytes, PayloadKind kind, std::string_view app_name,
                                          std::string_view version, const std::filesystem::path& folder) {
    if (kind == PayloadKind::ZipArchive) {
        ZUVA_TRY(extract_zip(bytes, folder));
        auto found = find_unpacked_installer(folder);
        ZUVA_TRY(found);
        return PreparedInstaller{folder, std::move(found->path), found->kind};
    }
    const bool nsis = kind == PayloadKind::NsisInstaller;
    // Example: app "App", version "1.2.0" and an NSIS payload give "App-1.2.0-installer.exe".
    // Every kind other than NSIS that reaches here gets ".msi".
    const std::string name =
        std::string(app_name) + '-' + std::string(version) + "-installer" + (nsis ? ".exe" : ".msi");
    ZUVA_TRY(write_new_file(folder, name, bytes));
    return PreparedInstaller{folder, folder / name, nsis ? InstallerFileKind::Nsis : InstallerFileKind::Msi};
}

}  // namespace

Result<PreparedInstaller> prepare_installer(std::string_view bytes, std::string_view app_name,
                                            std::string_view version) {
    // The kind is checked before the folder is made, so an unknown download leaves no folder
    // behind.
    auto kind = payload_kind(bytes);
    ZUVA_TRY(kind);
    auto folder = make_private_folder();
    ZUVA_TRY(folder);
    auto placed = place_installer(bytes, *kind, app_name, version, *folder);
    // An error from unpacking, the search or the write removes the folder before the error is
    // passed on.
    if (!placed)
        remove_folder(*folder);
    return placed;
}

ShellCommand installer_command(const PreparedInstaller& installer, InstallMode mode,
                               const std::vector<std::string>& program_args,
                               std::optional<std::string_view> systemroot) {
    if (installer.kind == InstallerFileKind::Nsis) {
        return ShellCommand{installer.path.string(), nsis_parameters(mode, program_args)};
    }
    return ShellCommand{msiexec_path(systemroot),
                        msi_parameters(mode, installer.path.string(), program_args)};
}

}  // namespace zuva::updater
