#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "platform/core/app.hpp"
#include "platform/core/threads.hpp"

namespace zuva::platform {

namespace {

// An XDG base folder: the variable when it holds an absolute path, else $HOME joined with `fallback`.
Result<std::filesystem::path> xdg_base(const char* variable, const char* fallback) {
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/')
        return std::filesystem::path(value);
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return std::filesystem::path(home) / fallback;
    return Error(std::string("neither ") + variable + " nor HOME gives a folder");
}

}  // namespace

Result<std::filesystem::path> settings_dir_for(std::string_view identifier) {
    auto base = xdg_base("XDG_CONFIG_HOME", ".config");
    if (!base)
        return std::move(base).error();
    return *base / std::string(identifier);
}

Result<std::filesystem::path> app_data_dir(std::string_view identifier) {
    auto base = xdg_base("XDG_DATA_HOME", ".local/share");
    if (!base)
        return std::move(base).error();
    return *base / std::string(identifier);
}

Result<std::filesystem::path> app_settings_dir(const ApplicationHandle& app) {
    return settings_dir_for(app.config().identifier);
}

Result<std::string> read_text_file(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Error(os_error_text(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Error("not a regular file");
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            int saved = errno;
            ::close(fd);
            return Error(os_error_text(saved));
        }
        if (got == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}

Status write_small_file(const std::filesystem::path& path, std::string_view bytes) {
    std::error_code ignored;
    // A failure to create the folders is not final: the file may be writable all the same.
    std::filesystem::create_directories(path.parent_path(), ignored);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return Error(os_error_text(errno));
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t put = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            int saved = errno;
            ::close(fd);
            return Error(os_error_text(saved));
        }
        written += static_cast<std::size_t>(put);
    }
    if (::close(fd) != 0)
        return Error(os_error_text(errno));
    return {};
}

}  // namespace zuva::platform
