#pragma once
// Unpacking a ZIP download and finding the installer in it.

#include <filesystem>
#include <string_view>

#include "platform/base/result.hpp"

namespace zuva::updater {

// True for an entry name that stays inside the folder it is unpacked into: relative, with no ".."
// component, no backslash and no drive letter ("C:").
[[nodiscard]] bool is_contained_entry_name(std::string_view name);

// Unpacks `archive` into `folder` (a new, empty, private folder). Every entry is checked before
// anything is written: an entry name that is not contained, or an entry that is a symbolic link,
// refuses the whole archive. Files are created with O_EXCL, so a name given twice is refused too.
// On an error part of the archive may have been written, but only inside `folder`.
[[nodiscard]] Status extract_zip(std::string_view archive, const std::filesystem::path& folder);

enum class InstallerFileKind { Nsis, Msi };

struct FoundInstaller {
    std::filesystem::path path;
    InstallerFileKind kind;
};

// The first regular file at `folder`'s top level, in the order in which the file system lists
// them, whose extension is "exe" (an NSIS installer) or "msi" (a package); lower case only.
[[nodiscard]] Result<FoundInstaller> find_unpacked_installer(const std::filesystem::path& folder);

}  // namespace zuva::updater
