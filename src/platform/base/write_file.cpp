/*
 * Writes byte buffers out completely. write_all loops over write until the buffer is used up.
 * write_atomically drives a temporary file from NewFileBeside through writing, syncing, closing,
 * the optional hook, the rename and the folder sync, in that order, and returns the first failing
 * step's Status.
 */
#include "platform/base/write_file.hpp"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/base/errno_text.hpp"
#include "platform/base/new_file_beside.hpp"

namespace zuva::base {

Status write_all(int fd, std::string_view bytes, std::string_view name) {
    // The prefix is built once, so every failure reads the same, e.g. "cannot write settings: "
    // and the reason.
    const std::string what = name.empty() ? std::string("cannot write") : "cannot write " + std::string(name);
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return Error(what + ": " + errno_text(errno));
        }
        // A write that takes nothing of a non-empty buffer would only repeat itself.
        if (put == 0)
            return Error(what + ": nothing written");
        // A short write drops what was taken and loops for the rest: 10 bytes with 4 taken leaves
        // 6.
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return {};
}

Status write_atomically(const std::filesystem::path& path, std::string_view bytes,
                        const AtomicWriteOptions& options) {
    // For "settings.json" the temporary name starts ".settings.json." and ends ".tmp", so it is
    // hidden and sits in the same folder as its target.
    auto created = NewFileBeside::create(path, "." + path.filename().string() + ".", ".tmp", options.mode);
    ZUVA_TRY(created);
    NewFileBeside& file = *created;
    if (auto written = file.write(bytes); !written)
        return written;
    if (auto synced = file.sync(); !synced)
        return synced;
    if (auto closed = file.close(); !closed)
        return closed;

    // The hook runs only after the data is synced and closed, so it sees a complete new file
    // beside the untouched old one.
    if (options.before_rename)
        options.before_rename();

    if (auto replaced = file.replace_target(); !replaced)
        return replaced;
    // The rename is only lasting once the folder is on disk.
    return file.sync_folder();
}

}  // namespace zuva::base
