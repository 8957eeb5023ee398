#include "platform/updater/private_files.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace zuva::updater {
namespace {

std::string errno_text() {
    return std::strerror(errno);
}

// Owns a file descriptor for the length of one write.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

}  // namespace

Result<std::filesystem::path> make_private_folder() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec)
        base = "/tmp";
    std::string pattern = (base / "zuva-update-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return make_error("cannot create a temporary folder in " + base.string() + ": " + errno_text());
    }
    return std::filesystem::path(pattern);
}

Status write_new_file(const std::filesystem::path& folder, std::string_view name, std::string_view bytes) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        return make_error("\"" + std::string(name) + "\" is not a plain file name");
    }
    const std::filesystem::path path = folder / std::string(name);
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
    if (fd.get() < 0)
        return make_error("cannot create " + path.string() + ": " + errno_text());
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const std::string reason = n < 0 ? errno_text() : "nothing written";
            ::unlink(path.c_str());
            return make_error("cannot write " + path.string() + ": " + reason);
        }
        written += static_cast<std::size_t>(n);
    }
    if (::close(fd.release()) != 0) {
        const std::string reason = errno_text();
        ::unlink(path.c_str());
        return make_error("cannot write " + path.string() + ": " + reason);
    }
    return {};
}

void remove_folder(const std::filesystem::path& folder) noexcept {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

}  // namespace zuva::updater
