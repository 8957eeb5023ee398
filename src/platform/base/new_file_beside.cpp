/*
 * Creates a file under a fresh random name in the target's folder, writes it through its own
 * descriptor, then renames or exchanges it with the target relative to the folder's descriptor.
 * name_ says whether a file of ours is still under the new name: replace_target clears it, an
 * exchange keeps it, and the destructor unlinks whatever it still names.
 */
#include "platform/base/new_file_beside.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/base/errno_text.hpp"
#include "platform/base/write_file.hpp"

namespace zuva::base {

namespace {

// Sixteen hex digits from the system's secure source, so that nobody can plant the name first.
bool random_part(std::string& out) {
    std::uint8_t raw[8];
    std::size_t filled = 0;
    // getrandom may give fewer bytes than asked, so the loop keeps filling; an interrupted call is
    // retried, and any other error returns false with errno left for the caller.
    while (filled < sizeof raw) {
        const ssize_t got = ::getrandom(raw + filled, sizeof raw - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    out.clear();
    for (std::uint8_t byte : raw) {
        // Each byte gives two digits, high nibble first; 0x3c becomes "3c".
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0f];
    }
    return true;
}

Error failure(const std::string& what, int error_number) {
    return Error(what + ": " + errno_text(error_number));
}

}  // namespace

Result<NewFileBeside> NewFileBeside::create(const std::filesystem::path& target, std::string_view prefix,
                                            std::string_view suffix, mode_t mode) {
    std::string target_name = target.filename().string();
    // A path ending in a separator, or in "." or "..", has no file name to rename over.
    if (target_name.empty() || target_name == "." || target_name == "..")
        return Error("`" + target.string() + "` does not name a file");
    const std::filesystem::path folder_path = target.has_parent_path() ? target.parent_path() : ".";

    UniqueFd folder(::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return failure("cannot open the folder " + folder_path.string(), errno);

    UniqueFd fd;
    std::string name;
    // Up to eight names are tried; only EEXIST, a name already taken, leads to another try, and
    // any other failure stops at once.
    for (int attempt = 0; attempt < 8 && !fd; ++attempt) {
        std::string random;
        if (!random_part(random))
            return failure("cannot name a new file", errno);
        name = std::string(prefix) + random + std::string(suffix);
        fd.reset(
            ::openat(folder.get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (!fd && errno != EEXIST)
            return failure("cannot create a new file in " + folder_path.string(), errno);
    }
    if (!fd)
        return Error("cannot create a new file in " + folder_path.string() + ": every name was taken");
    std::filesystem::path path = folder_path / name;
    return NewFileBeside(std::move(folder), std::move(fd), std::move(name), std::move(path),
                         std::move(target_name), target);
}

NewFileBeside::NewFileBeside(UniqueFd folder, UniqueFd fd, std::string name, std::filesystem::path path,
                             std::string target_name, std::filesystem::path target)
    : folder_(std::move(folder)),
      fd_(std::move(fd)),
      name_(std::move(name)),
      path_(std::move(path)),
      target_name_(std::move(target_name)),
      target_(std::move(target)) {}

NewFileBeside::NewFileBeside(NewFileBeside&& other) noexcept
    : folder_(std::move(other.folder_)),
      fd_(std::move(other.fd_)),
      name_(std::exchange(other.name_, std::string())),
      path_(std::move(other.path_)),
      target_name_(std::move(other.target_name_)),
      target_(std::move(other.target_)) {}

NewFileBeside::~NewFileBeside() {
    // The descriptor is closed first, then whatever name_ still names is unlinked; after
    // replace_target it is empty and nothing is removed.
    fd_.reset();
    remove();
}

Status NewFileBeside::write(std::string_view bytes) {
    return write_all(fd_.get(), bytes, path_.string());
}

Status NewFileBeside::sync() {
    if (::fsync(fd_.get()) != 0)
        return failure("cannot sync " + path_.string(), errno);
    return {};
}

Status NewFileBeside::close() {
    // release() hands the descriptor over before closing, so it is never closed twice, even when
    // close fails.
    if (fd_ && ::close(fd_.release()) != 0)
        return failure("cannot write " + path_.string(), errno);
    return {};
}

Status NewFileBeside::replace_target() {
    if (name_.empty())
        return Error("no file is left to put in the place of " + target_.string());
    if (::renameat(folder_.get(), name_.c_str(), folder_.get(), target_name_.c_str()) != 0)
        return failure("cannot replace " + target_.string(), errno);
    // Clearing the name keeps the destructor from unlinking, as the file now lives under the
    // target's name.
    name_.clear();
    return {};
}

Result<bool> NewFileBeside::exchange_with_target() {
    if (name_.empty())
        return Error("no file is left to exchange with " + target_.string());
    // The name is kept after an exchange, so the old target now under it is removed later; EINVAL
    // or ENOSYS mean no exchange is possible and nothing moved.
    if (::renameat2(folder_.get(), name_.c_str(), folder_.get(), target_name_.c_str(), RENAME_EXCHANGE) == 0)
        return true;
    if (errno == EINVAL || errno == ENOSYS)
        return false;
    return failure("cannot replace " + target_.string(), errno);
}

void NewFileBeside::remove() noexcept {
    if (!name_.empty() && folder_)
        ::unlinkat(folder_.get(), name_.c_str(), 0);
    name_.clear();
}

Status NewFileBeside::sync_folder() {
    if (::fsync(folder_.get()) != 0 && errno != EINVAL)
        return failure("cannot sync the folder " + path_.parent_path().string(), errno);
    return {};
}

}  // namespace zuva::base
