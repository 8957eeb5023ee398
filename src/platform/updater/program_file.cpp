#include "platform/updater/program_file.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace zuva::updater {
namespace {

std::string errno_text() {
    return std::strerror(errno);
}

// Syncs a folder so that a rename inside it survives a crash of the machine.
void sync_folder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

Result<std::filesystem::path> own_program_file() {
    std::unique_ptr<char, decltype(&::free)> resolved(::realpath("/proc/self/exe", nullptr), &::free);
    if (!resolved)
        return Error("cannot find the program's own file: " + errno_text());
    return std::filesystem::path(resolved.get());
}

ReplacementFile::ReplacementFile(int fd, std::filesystem::path path, std::filesystem::path target,
                                 mode_t mode)
    : fd_(fd), path_(std::move(path)), target_(std::move(target)), mode_(mode) {}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      target_(std::move(other.target_)),
      mode_(other.mode_),
      committed_(std::exchange(other.committed_, true)),
      holds_previous_(std::exchange(other.holds_previous_, false)) {}

ReplacementFile::~ReplacementFile() {
    if (fd_ >= 0)
        ::close(fd_);
    if ((!committed_ || holds_previous_) && !path_.empty())
        ::unlink(path_.c_str());
}

Result<ReplacementFile> ReplacementFile::create_beside(const std::filesystem::path& target) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0)
        return Error("cannot read " + target.string() + ": " + errno_text());
    if (!S_ISREG(info.st_mode))
        return Error(target.string() + " is not a regular file");
    // A hidden name of the program's own, so that a listing of the folder does not show it as a
    // second program, with mkostemp's unpredictable ending: created with O_EXCL, mode 0600.
    std::string pattern =
        (target.parent_path() / ("." + target.filename().string() + ".update-XXXXXX")).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        return Error("cannot write a new program file beside " + target.string() + ": " + errno_text());
    }
    return ReplacementFile(fd, std::filesystem::path(pattern), target, info.st_mode & 0777);
}

Status ReplacementFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Error("cannot write " + path_.string() + ": " +
                         (n < 0 ? errno_text() : "nothing written"));
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

Status ReplacementFile::finish() {
    if (::fchmod(fd_, mode_) != 0)
        return Error("cannot set the mode of " + path_.string() + ": " + errno_text());
    if (::fsync(fd_) != 0)
        return Error("cannot sync " + path_.string() + ": " + errno_text());
    return {};
}

Status ReplacementFile::commit() {
    // No descriptor open for writing may outlive this step: exec refuses a program file that is
    // still open for writing ("Text file busy").
    if (fd_ >= 0 && ::close(std::exchange(fd_, -1)) != 0)
        return Error("cannot write " + path_.string() + ": " + errno_text());
    if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) == 0) {
        holds_previous_ = true;
    } else if (errno != EINVAL && errno != ENOSYS) {
        return Error("cannot replace " + target_.string() + ": " + errno_text());
    } else if (::rename(path_.c_str(), target_.c_str()) != 0) {
        // A file system that cannot exchange: the plain rename, which keeps no old program.
        return Error("cannot replace " + target_.string() + ": " + errno_text());
    }
    committed_ = true;
    // The program is replaced now; a folder that cannot be synced makes the step less durable
    // but does not undo it, so it is not a failure.
    sync_folder(target_.parent_path());
    return {};
}

void ReplacementFile::restore_previous() {
    if (!holds_previous_)
        return;
    if (::rename(path_.c_str(), target_.c_str()) == 0) {
        holds_previous_ = false;
        sync_folder(target_.parent_path());
    }
}

void ReplacementFile::drop_previous() {
    if (!holds_previous_)
        return;
    ::unlink(path_.c_str());
    holds_previous_ = false;
}

}  // namespace zuva::updater
