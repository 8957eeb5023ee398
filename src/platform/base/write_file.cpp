#include "platform/base/write_file.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/base/errno_text.hpp"
#include "platform/base/unique_fd.hpp"

namespace zuva::base {

namespace {

// Sixteen hex digits from the system's secure source, so that nobody can plant the name first.
bool random_suffix(std::string& out) {
    std::uint8_t raw[8];
    std::size_t filled = 0;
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
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0f];
    }
    return true;
}

Error failure(const std::string& what, int error_number) {
    return Error(what + ": " + errno_text(error_number));
}

// The new file, removed again unless it was renamed into place.
class TemporaryFile {
  public:
    TemporaryFile(int folder, std::string name) : folder_(folder), name_(std::move(name)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!name_.empty())
            ::unlinkat(folder_, name_.c_str(), 0);
    }
    const std::string& name() const { return name_; }
    void keep() { name_.clear(); }

  private:
    int folder_;
    std::string name_;
};

}  // namespace

Status write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return failure("cannot write", errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return {};
}

Status write_atomically(const std::filesystem::path& path, std::string_view bytes,
                        const AtomicWriteOptions& options) {
    const std::string name = path.filename().string();
    if (name.empty() || name == "." || name == "..")
        return Error("`" + path.string() + "` does not name a file");
    const std::filesystem::path folder_path = path.has_parent_path() ? path.parent_path() : ".";

    // Every step works relative to this descriptor, so a folder swapped on the way cannot send the
    // file anywhere else.
    UniqueFd folder(::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return failure("cannot open the folder " + folder_path.string(), errno);

    UniqueFd fd;
    std::string temporary;
    for (int attempt = 0; attempt < 8 && !fd; ++attempt) {
        std::string suffix;
        if (!random_suffix(suffix))
            return failure("cannot name a new file", errno);
        temporary = "." + name + "." + suffix + ".tmp";
        fd.reset(::openat(folder.get(), temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, options.mode));
        if (!fd && errno != EEXIST)
            return failure("cannot create a new file in " + folder_path.string(), errno);
    }
    if (!fd)
        return Error("cannot create a new file in " + folder_path.string() + ": every name was taken");
    TemporaryFile guard(folder.get(), temporary);

    if (auto written = write_all(fd.get(), bytes); !written)
        return Error(written.error().message + " " + (folder_path / temporary).string());
    if (::fsync(fd.get()) != 0)
        return failure("cannot sync " + (folder_path / temporary).string(), errno);
    if (::close(fd.release()) != 0)
        return failure("cannot write " + (folder_path / temporary).string(), errno);

    if (options.before_rename)
        options.before_rename();

    if (::renameat(folder.get(), temporary.c_str(), folder.get(), name.c_str()) != 0)
        return failure("cannot replace " + path.string(), errno);
    guard.keep();
    // The rename is only lasting once the folder is on disk. Some file systems cannot sync a folder
    // (EINVAL); the file is in place all the same.
    if (::fsync(folder.get()) != 0 && errno != EINVAL)
        return failure("cannot sync the folder " + folder_path.string(), errno);
    return {};
}

}  // namespace zuva::base
