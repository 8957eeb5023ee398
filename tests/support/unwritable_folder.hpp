#pragma once
// Test helper: makes a folder that not even root can create files in, for as long as it lives.
//
// The suite runs as root, for which mode bits do not stop a write; the immutable attribute does
// (FS_IOC_SETFLAGS, as chattr +i). A user other than root gets mode 0555 instead. Either is undone
// when the object goes, so the folder can be removed.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace zuva::test {

class UnwritableFolder {
  public:
    explicit UnwritableFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
        if (::geteuid() != 0) {
            if (::chmod(folder_.c_str(), 0555) != 0)
                throw std::runtime_error("cannot make " + folder_.string() +
                                         " read-only: " + std::strerror(errno));
            return;
        }
        if (!set_immutable(true)) {
            throw std::runtime_error("cannot set the immutable attribute on " + folder_.string() + ": " +
                                     std::strerror(errno) + " (the file system must support chattr +i)");
        }
    }
    ~UnwritableFolder() {
        if (::geteuid() != 0)
            (void)::chmod(folder_.c_str(), 0755);
        else
            (void)set_immutable(false);
    }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

  private:
    bool set_immutable(bool on) const {
        const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return done;
    }

    std::filesystem::path folder_;
};

}  // namespace zuva::test
