#include "platform/instance/runtime_folder.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zuva::instance {
namespace {

bool fits_socket_address(const std::string& path) {
    // sun_path holds the path and its terminating NUL.
    return path.size() < sizeof(sockaddr_un{}.sun_path);
}

InstanceFiles files_in(std::string folder, std::string_view identifier) {
    InstanceFiles files;
    files.lock_path = folder + "/" + std::string(identifier) + std::string(kLockSuffix);
    files.socket_path = folder + "/" + std::string(identifier) + std::string(kSocketSuffix);
    files.folder = std::move(folder);
    return files;
}

// Whoever can write the folder can take the lock and the socket first and receive the next
// launch's hand-off, so the folder must be the user's own: not a link, owned by `uid`, with no
// group or other write bit (a sticky 1777 folder still lets others create names in it).
bool usable_runtime_dir(const char* runtime_dir, uid_t uid) {
    if (runtime_dir == nullptr || runtime_dir[0] != '/') {
        return false;
    }
    struct stat info {};
    return ::lstat(runtime_dir, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == uid &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 && ::access(runtime_dir, W_OK | X_OK) == 0;
}

std::string system_text(int error) {
    return std::strerror(error);
}

}  // namespace

Status check_identifier(std::string_view identifier) {
    if (identifier.empty() || identifier == "." || identifier == ".." ||
        identifier.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
        return make_error("the instance identifier must be one file-name component");
    }
    return {};
}

Status check_private_folder(const std::string& path, uid_t uid) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return make_error("cannot inspect " + path + ": " + system_text(errno));
    }
    if (!S_ISDIR(info.st_mode)) {
        return make_error(path + " is not a directory");
    }
    if (info.st_uid != uid) {
        return make_error(path + " belongs to another user");
    }
    if ((info.st_mode & 07777) != 0700) {
        return make_error(path + " is not private (mode 0700)");
    }
    return {};
}

Result<InstanceFiles> locate_instance_files(std::string_view identifier, const char* runtime_dir,
                                            std::string_view fallback_base, uid_t uid) {
    ZUVA_TRY(check_identifier(identifier));
    if (usable_runtime_dir(runtime_dir, uid)) {
        InstanceFiles files = files_in(runtime_dir, identifier);
        if (fits_socket_address(files.socket_path)) {
            return files;
        }
    }

    std::string folder =
        std::string(fallback_base) + "/" + std::string(identifier) + "-" + std::to_string(uid);
    if (::mkdir(folder.c_str(), 0700) == 0) {
        // The umask may have taken bits away; the check below wants 0700 exactly. Nobody else can
        // have swapped the new folder yet: the base is meant to be sticky, like /tmp.
        ::chmod(folder.c_str(), 0700);
    } else if (errno != EEXIST) {
        return make_error("cannot create " + folder + ": " + system_text(errno));
    }
    ZUVA_TRY(check_private_folder(folder, uid));
    InstanceFiles files = files_in(std::move(folder), identifier);
    if (!fits_socket_address(files.socket_path)) {
        return make_error("the socket path " + files.socket_path + " is too long");
    }
    return files;
}

}  // namespace zuva::instance
