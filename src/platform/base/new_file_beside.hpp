#pragma once
// A new file beside a target, to take the target's place once it is whole.
//
// The file is made in the target's folder under a name nobody can guess or plant first
// (O_CREAT | O_EXCL | O_NOFOLLOW, a random part from the system's secure source), and every later
// step works relative to the folder's descriptor, so a folder swapped on the way cannot send the
// file anywhere else. Whatever file is under the new name when the owner goes is removed: the new
// file unless it was put in place, or the old target after an exchange that was not undone.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/base/result.hpp"
#include "platform/base/unique_fd.hpp"

namespace zuva::base {

class NewFileBeside {
  public:
    // Makes `prefix` + sixteen hex digits + `suffix` in the folder of `target`, which must exist,
    // with `mode` (before the umask). `target` must name a file. The file is open for reading too,
    // so that it can be mapped and read back once written.
    [[nodiscard]] static Result<NewFileBeside> create(const std::filesystem::path& target,
                                                      std::string_view prefix, std::string_view suffix,
                                                      mode_t mode);

    NewFileBeside(NewFileBeside&& other) noexcept;
    NewFileBeside& operator=(NewFileBeside&&) = delete;
    NewFileBeside(const NewFileBeside&) = delete;
    NewFileBeside& operator=(const NewFileBeside&) = delete;
    ~NewFileBeside();

    int fd() const noexcept { return fd_.get(); }  // until close()
    const std::filesystem::path& path() const noexcept { return path_; }
    const std::filesystem::path& target() const noexcept { return target_; }
    // True while a file of ours is under the new name (the one written, or the old target after an
    // exchange).
    bool holds_file() const noexcept { return !name_.empty(); }

    [[nodiscard]] Status write(std::string_view bytes);
    [[nodiscard]] Status sync();
    // Closes the descriptor; a failed close can mean that written bytes were lost.
    [[nodiscard]] Status close();

    // Renames the file under the new name over the target. The new name is free afterwards.
    [[nodiscard]] Status replace_target();
    // Swaps the file under the new name with the target in one step (renameat2 RENAME_EXCHANGE):
    // the new name then holds the old target. Gives false, with nothing changed, on a file system
    // that cannot exchange.
    [[nodiscard]] Result<bool> exchange_with_target();
    // Removes the file under the new name now.
    void remove() noexcept;

    // Makes a rename in the folder lasting. Some file systems cannot sync a folder (EINVAL); that
    // is not counted as a failure, as the rename has happened all the same.
    [[nodiscard]] Status sync_folder();

  private:
    NewFileBeside(UniqueFd folder, UniqueFd fd, std::string name, std::filesystem::path path,
                  std::string target_name, std::filesystem::path target);

    UniqueFd folder_;
    UniqueFd fd_;
    std::string name_;  // in folder_; empty once nothing of ours is under it
    std::filesystem::path path_;
    std::string target_name_;
    std::filesystem::path target_;
};

}  // namespace zuva::base
