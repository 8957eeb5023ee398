/*
 * Reads a whole file into memory under a caller's byte bound and reports each failure as a
 * ReadFailure kind with a message. The file is opened without following a final symbolic link and
 * without blocking. It is then checked through fstat on that same descriptor and read into a
 * growing buffer until end of file. The two helpers in the anonymous namespace build the failing
 * outcomes, whose bytes stay empty.
 */
#include "platform/base/read_regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/base/errno_text.hpp"
#include "platform/base/unique_fd.hpp"

namespace zuva::base {

namespace {

// A failing outcome carries only the kind and the text, so its bytes are the empty default.
ReadOutcome failed(ReadFailure failure, std::string message) {
    ReadOutcome outcome;
    outcome.failure = failure;
    outcome.message = std::move(message);
    return outcome;
}

ReadOutcome too_large(const std::filesystem::path& path, std::size_t max_bytes) {
    return failed(ReadFailure::TooLarge,
                  path.string() + " is larger than " + std::to_string(max_bytes) + " bytes");
}

}  // namespace

ReadOutcome read_regular_file(const std::filesystem::path& path, std::size_t max_bytes) {
    // With O_NOFOLLOW a link at the last component makes open fail with ELOOP, which is mapped to
    // NotAFile below. O_NONBLOCK lets a FIFO open at once instead of waiting for a writer.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (!fd) {
        const int error = errno;
        // ENOTDIR means that a folder on the way is a file, so it is reported as missing rather
        // than unreadable.
        if (error == ENOENT || error == ENOTDIR)
            return failed(ReadFailure::Missing, "no file at " + path.string());
        if (error == ELOOP)
            return failed(ReadFailure::NotAFile, path.string() + " is a symbolic link, not a file");
        return failed(ReadFailure::Unreadable, "cannot open " + path.string() + ": " + errno_text(error));
    }
    struct stat info {};
    // fstat on the open descriptor inspects the very file that was opened, not whatever the path
    // names by now.
    if (::fstat(fd.get(), &info) != 0)
        return failed(ReadFailure::Unreadable, "cannot inspect " + path.string() + ": " + errno_text(errno));
    if (!S_ISREG(info.st_mode))
        return failed(ReadFailure::NotAFile, path.string() + " is not a file");
    if (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > max_bytes)
        return too_large(path, max_bytes);

    // The size is only a hint: the file may grow while it is read, so the bound is kept here too,
    // reading one byte past it to tell "exactly the bound" from "more".
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t have = 0;
    for (;;) {
        if (have == bytes.size()) {
            if (have > max_bytes)
                return too_large(path, max_bytes);
            // The buffer doubles with a floor of 4096 and a cap of max_bytes + 1. For example,
            // with a stat size of 0 and a bound of 65536 it grows 4096, 8192 and so on up to
            // 65537. Filling that extra byte trips the check above.
            bytes.resize(std::min(max_bytes + 1, std::max<std::size_t>(have * 2, 4096)));
        }
        const ssize_t got = ::read(fd.get(), bytes.data() + have, bytes.size() - have);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return failed(ReadFailure::Unreadable, "cannot read " + path.string() + ": " + errno_text(errno));
        }
        if (got == 0)
            break;
        have += static_cast<std::size_t>(got);
    }
    if (have > max_bytes)
        return too_large(path, max_bytes);
    // This drops the unfilled tail of the last growth.
    bytes.resize(have);
    ReadOutcome outcome;
    outcome.bytes = std::move(bytes);
    return outcome;
}

}  // namespace zuva::base
