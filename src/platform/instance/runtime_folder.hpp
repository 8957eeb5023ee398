#pragma once
// Where the instance lock and socket live: the user's $XDG_RUNTIME_DIR, or else a private folder
// of the user's own under a shared base (normally /tmp), checked before use.

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/base/result.hpp"

namespace zuva::instance {

inline constexpr std::string_view kLockSuffix = "-sim";
inline constexpr std::string_view kSocketSuffix = "-sic";
inline constexpr std::string_view kFallbackBase = "/tmp";

struct InstanceFiles {
    std::string folder;
    std::string lock_path;    // <folder>/<identifier>-sim
    std::string socket_path;  // <folder>/<identifier>-sic
};

// The identifier names files: it must be one non-empty path component.
[[nodiscard]] Status check_identifier(std::string_view identifier);

// The private folder is accepted only when it is a directory (not a symlink), owned by `uid`, with
// mode 0700 exactly; anyone else could otherwise read or replace the socket.
[[nodiscard]] Status check_private_folder(const std::string& path, uid_t uid);

// Picks the folder: `runtime_dir` (the value of $XDG_RUNTIME_DIR, may be null) when it is an
// absolute path to a directory (not a symlink) owned by `uid`, without group or other write bits,
// that this process can write and search; otherwise
// <fallback_base>/<identifier>-<uid>, made with mode 0700 if missing and then checked. Either way
// the socket's path must fit a Unix socket address. Fails when no folder is fit for use.
[[nodiscard]] Result<InstanceFiles> locate_instance_files(std::string_view identifier,
                                                          const char* runtime_dir,
                                                          std::string_view fallback_base, uid_t uid);

}  // namespace zuva::instance
