#include "platform/backend/gtk/xdg_autostart.hpp"
#include "platform/text/utf8.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace zuva::xdg {

namespace {

constexpr std::string_view kGroup = "[Desktop Entry]";

std::string errno_text(int number) {
    return std::strerror(number);
}

bool is_reserved(char c) {
    // The Desktop Entry Specification's reserved characters of the Exec key, and the blanks.
    constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    return kReserved.find(c) != std::string_view::npos;
}

// The string-value escapes that every value of a desktop file goes through.
std::string escape_string_value(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}


}  // namespace

Result<std::filesystem::path> autostart_folder() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/')
        return std::filesystem::path(config) / "autostart";
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return std::filesystem::path(home) / ".config" / "autostart";
    return Error("neither XDG_CONFIG_HOME nor HOME gives a folder");
}

Result<std::filesystem::path> autostart_file(const std::filesystem::path& folder, std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return Error("`" + std::string(name) + "` cannot name a start-on-boot entry");
    return folder / (std::string(name) + ".desktop");
}

std::string exec_argument(std::string_view argument) {
    std::string quoted;
    const bool needs_quotes = argument.empty() || std::any_of(argument.begin(), argument.end(), is_reserved);
    if (needs_quotes)
        quoted += '"';
    for (char c : argument) {
        if (needs_quotes && (c == '"' || c == '`' || c == '$' || c == '\\'))
            quoted += '\\';
        quoted += c;
        if (c == '%')
            quoted += '%';  // a lone % would start a field code
    }
    if (needs_quotes)
        quoted += '"';
    return escape_string_value(quoted);
}

std::string autostart_entry_text(std::string_view name, std::string_view program) {
    std::string text;
    text += kGroup;
    text += "\nType=Application\nVersion=1.0\nName=";
    text += escape_string_value(name);
    text += "\nExec=";
    text += exec_argument(program);
    text += "\n";
    return text;
}

Status enable_autostart(const std::filesystem::path& folder, std::string_view name,
                        const std::filesystem::path& program) {
    auto file = autostart_file(folder, name);
    if (!file)
        return std::move(file).error();
    if (!program.is_absolute())
        return Error("the program's path is not absolute");
    if (!text::is_valid_utf8(program.native()))
        return Error("the program's path is not UTF-8, which a desktop file cannot hold");
    std::error_code failure;
    std::filesystem::create_directories(folder, failure);
    if (failure)
        return Error("cannot create " + folder.string() + ": " + failure.message());

    const std::string text = autostart_entry_text(name, program.native());
    const std::filesystem::path partial = file->string() + ".partial";
    int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return Error("cannot write " + partial.string() + ": " + errno_text(errno));
    std::size_t written = 0;
    while (written < text.size()) {
        ssize_t put = ::write(fd, text.data() + written, text.size() - written);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0) {
            int saved = errno;
            ::close(fd);
            ::unlink(partial.c_str());
            return Error("cannot write " + partial.string() + ": " + errno_text(saved));
        }
        written += static_cast<std::size_t>(put);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        int saved = errno;
        ::unlink(partial.c_str());
        return Error("cannot write " + partial.string() + ": " + errno_text(saved));
    }
    if (::rename(partial.c_str(), file->c_str()) != 0) {
        int saved = errno;
        ::unlink(partial.c_str());
        return Error("cannot write " + file->string() + ": " + errno_text(saved));
    }
    return {};
}

Status disable_autostart(const std::filesystem::path& folder, std::string_view name) {
    auto file = autostart_file(folder, name);
    if (!file)
        return std::move(file).error();
    if (::unlink(file->c_str()) != 0) {
        if (errno == ENOENT)
            return Error("no start-on-boot entry at " + file->string());
        return Error("cannot delete " + file->string() + ": " + errno_text(errno));
    }
    return {};
}

bool entry_text_is_enabled(std::string_view text) {
    bool in_group = false;
    bool has_exec = false;
    bool switched_off = false;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = trim_blanks(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            in_group = line == kGroup;
            continue;
        }
        if (!in_group)
            continue;
        std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::string_view key = trim_blanks(line.substr(0, equals));
        std::string_view value = trim_blanks(line.substr(equals + 1));
        if (key == "Exec")
            has_exec = !value.empty();
        else if (key == "Hidden")
            switched_off = switched_off || value == "true";
        else if (key == "X-GNOME-Autostart-enabled")
            switched_off = switched_off || value == "false";
    }
    return has_exec && !switched_off;
}

Result<bool> autostart_enabled(const std::filesystem::path& folder, std::string_view name) {
    auto file = autostart_file(folder, name);
    if (!file)
        return std::move(file).error();
    int fd = ::open(file->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return false;
        return Error("cannot read " + file->string() + ": " + errno_text(errno));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Error(file->string() + " is not a regular file");
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            int saved = errno;
            ::close(fd);
            return Error("cannot read " + file->string() + ": " + errno_text(saved));
        }
        if (got == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return entry_text_is_enabled(text);
}

}  // namespace zuva::xdg
