#pragma once
// Writing files so that a crash or a planted link never leaves a half-written or misplaced file.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string_view>

#include "platform/base/result.hpp"

namespace zuva::base {

// Writes every byte to `fd`, going on after EINTR and short writes. The error says "cannot write
// `name`: " and the reason.
[[nodiscard]] Status write_all(int fd, std::string_view bytes, std::string_view name = {});

struct AtomicWriteOptions {
    mode_t mode = 0644;  // of the new file, before the umask
    // Test seam: runs once the new file is written and synced, just before it replaces the old one.
    std::function<void()> before_rename;
};

// Replaces `path` with a file that holds exactly `bytes`: a new file with an unpredictable name is
// made beside it (O_CREAT | O_EXCL | O_NOFOLLOW, so nothing planted is ever opened), written,
// synced and renamed over `path`, then the folder is synced. Readers see the old file or the new
// one, never a part. A symbolic link at `path` is replaced itself; its target is not touched.
// On failure `path` is left as it was and the new file is removed. The folder must exist.
[[nodiscard]] Status write_atomically(const std::filesystem::path& path, std::string_view bytes,
                                      const AtomicWriteOptions& options = {});

}  // namespace zuva::base
