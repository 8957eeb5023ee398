#pragma once
// Replacing the running program's own file in one step.
//
// The new bytes go to a new file in the program's own folder (created with O_EXCL under an
// unpredictable name, so nothing planted there is ever opened); once it is whole and synced it
// takes the program's place in one step, and the folder is synced. Until then the old program is
// untouched, and any failure removes the new file again. The step exchanges the two files where
// the file system can (renameat2 RENAME_EXCHANGE), so that the old program is kept under the new
// file's name until the new one has started, and can be put back when it does not.

#include <sys/types.h>

#include <filesystem>
#include <string_view>
#include <utility>

#include "platform/base/new_file_beside.hpp"
#include "platform/base/result.hpp"

namespace zuva::updater {

// The running program's file, found from /proc/self/exe with every link resolved.
[[nodiscard]] Result<std::filesystem::path> own_program_file();

class ReplacementFile {
  public:
    // A new, empty file beside `target`, which must be a regular file. Fails when the folder is not
    // writable.
    [[nodiscard]] static Result<ReplacementFile> create_beside(const std::filesystem::path& target);

    ReplacementFile(ReplacementFile&& other) noexcept = default;
    ReplacementFile& operator=(ReplacementFile&&) = delete;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    // Removes the new file unless it has been committed, and the old program kept beside it.
    ~ReplacementFile() = default;

    [[nodiscard]] Status write(std::string_view bytes) { return file_.write(bytes); }
    // Gives the file the old file's permission bits (set-user and set-group bits left out) and
    // syncs it to disk.
    [[nodiscard]] Status finish();
    // Closes the file and puts it in the target's place, then syncs the folder.
    [[nodiscard]] Status commit();
    // After commit: puts the old program back (when it was kept), or forgets it for good.
    void restore_previous();
    void drop_previous();

    const std::filesystem::path& path() const { return file_.path(); }
    const std::filesystem::path& target() const { return file_.target(); }
    int fd() const { return file_.fd(); }  // until commit()

  private:
    ReplacementFile(base::NewFileBeside file, mode_t mode) : file_(std::move(file)), mode_(mode) {}

    base::NewFileBeside file_;
    mode_t mode_ = 0;
    bool holds_previous_ = false;  // after an exchange, path() names the old program
};

}  // namespace zuva::updater
