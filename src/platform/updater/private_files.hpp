#pragma once
// Private temporary folders and files that are only ever created new.
//
// The installer is started from a file that nobody else may swap: it lives in a folder made by
// mkdtemp (mode 0700, unpredictable name), and every file in it is created with O_EXCL.

#include <filesystem>
#include <functional>
#include <string_view>

#include "platform/base/result.hpp"

namespace zuva::updater {

// A new folder "zuva-update-XXXXXX" in the system's temporary folder, readable and writable by the
// owner only.
[[nodiscard]] Result<std::filesystem::path> make_private_folder();

// Creates `folder`/`name` anew (never following or replacing anything there), executable by its
// owner only, and writes `bytes` into it. `name` must be one plain path component. A file that is
// not written whole is removed again.
[[nodiscard]] Status write_new_file(const std::filesystem::path& folder, std::string_view name,
                                    std::string_view bytes);

// Creates `path` anew in the same way and lets `fill` write the open descriptor; the file is
// removed again when `fill` fails or the descriptor does not close cleanly.
[[nodiscard]] Status create_new_file(const std::filesystem::path& path,
                                     const std::function<Status(int fd)>& fill);

// Removes a folder made by make_private_folder with everything in it; errors are ignored, as this
// only tidies up after a failure.
void remove_folder(const std::filesystem::path& folder) noexcept;

}  // namespace zuva::updater
