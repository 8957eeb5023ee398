#include "platform/updater/program_file.hpp"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string>
#include <utility>

#include "platform/base/errno_text.hpp"

namespace zuva::updater {

Result<std::filesystem::path> own_program_file() {
    std::unique_ptr<char, decltype(&::free)> resolved(::realpath("/proc/self/exe", nullptr), &::free);
    if (!resolved)
        return Error("cannot find the program's own file: " + base::errno_text(errno));
    return std::filesystem::path(resolved.get());
}

Result<ReplacementFile> ReplacementFile::create_beside(const std::filesystem::path& target) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0)
        return Error("cannot read " + target.string() + ": " + base::errno_text(errno));
    if (!S_ISREG(info.st_mode))
        return Error(target.string() + " is not a regular file");
    // A hidden name of the program's own, so that a listing of the folder does not show it as a
    // second program; readable by the owner only until finish() gives it the program's mode.
    auto file = base::NewFileBeside::create(target, "." + target.filename().string() + ".update-", "", 0600);
    if (!file) {
        return Error("cannot write a new program file beside " + target.string() + ": " +
                     file.error().message);
    }
    return ReplacementFile(std::move(file).value(), info.st_mode & 0777);
}

Status ReplacementFile::finish() {
    if (::fchmod(file_.fd(), mode_) != 0)
        return Error("cannot set the mode of " + path().string() + ": " + base::errno_text(errno));
    return file_.sync();
}

Status ReplacementFile::commit() {
    // No descriptor open for writing may outlive this step: exec refuses a program file that is
    // still open for writing ("Text file busy").
    if (auto closed = file_.close(); !closed)
        return closed;
    auto exchanged = file_.exchange_with_target();
    ZUVA_TRY(exchanged);
    if (*exchanged) {
        holds_previous_ = true;
    } else if (auto replaced = file_.replace_target(); !replaced) {
        // A file system that cannot exchange: the plain rename, which keeps no old program.
        return replaced;
    }
    // The program is replaced now; a folder that cannot be synced makes the step less durable
    // but does not undo it, so it is not a failure.
    (void)file_.sync_folder();
    return {};
}

void ReplacementFile::restore_previous() {
    if (!holds_previous_)
        return;
    if (file_.replace_target().ok()) {
        holds_previous_ = false;
        (void)file_.sync_folder();
    }
}

void ReplacementFile::drop_previous() {
    if (!holds_previous_)
        return;
    file_.remove();
    holds_previous_ = false;
}

}  // namespace zuva::updater
