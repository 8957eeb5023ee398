/*
 * Writes, deletes and inspects XDG autostart entries as plain text files. autostart_folder finds
 * the folder and autostart_file checks a name and turns it into a path inside it; every public
 * operation passes through autostart_file first. enable_autostart builds the entry with
 * autostart_entry_text, which quotes the program through exec_argument and then string-escapes it,
 * and writes the whole file in one atomic step. autostart_enabled reads the file back with a size
 * limit and hands the text to entry_text_is_enabled, which parses only the keys that decide
 * whether the entry is on.
 */
#include "platform/backend/gtk/xdg_autostart.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "platform/base/errno_text.hpp"
#include "platform/base/read_regular_file.hpp"
#include "platform/base/write_file.hpp"
#include "platform/text/utf8.hpp"

namespace zuva::xdg {

namespace {

// Written as the first line of every entry, and the only group whose keys entry_text_is_enabled
// reads; a header line must match it exactly after trimming.
constexpr std::string_view kGroup = "[Desktop Entry]";

// Our own entry is a few lines; a larger file is not read, whoever put it there.
constexpr std::size_t kEntryLimit = 64 * 1024;

bool is_reserved(char c) {
    // The Desktop Entry Specification's reserved characters of the Exec key, and the blanks.
    constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    return kReserved.find(c) != std::string_view::npos;
}

// The string-value escapes that every value of a desktop file goes through.
std::string escape_string_value(std::string_view text) {
    // Each character is handled once, so escapes are never doubled: a tab inside "a<TAB>b" comes
    // out as a backslash followed by t. Any other byte is copied unchanged.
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

// Spaces and tabs are removed from both ends, but a carriage return only from the end, so CRLF
// lines compare like LF ones: " Exec=x \r" becomes "Exec=x".
std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

Result<std::filesystem::path> autostart_folder() {
    // Only an absolute value counts. An empty value fails the first-character test, and a relative
    // one also falls through to HOME.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/')
        return std::filesystem::path(config) / "autostart";
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return std::filesystem::path(home) / ".config" / "autostart";
    // With neither variable usable, no folder is guessed; the caller gets an error instead.
    return Error("neither XDG_CONFIG_HOME nor HOME gives a folder");
}

Result<std::filesystem::path> autostart_file(const std::filesystem::path& folder, std::string_view name) {
    // The name becomes a file name inside the folder, so anything that could leave the folder or
    // cut the path short is refused: "../x" fails on its slash, and ".." fails on its own.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return Error("`" + std::string(name) + "` cannot name a start-on-boot entry");
    // The stem gets the .desktop suffix, so "app" becomes <folder>/app.desktop.
    return folder / (std::string(name) + ".desktop");
}

std::string exec_argument(std::string_view argument) {
    std::string quoted;
    // An empty argument is quoted as well, so it shows up as "" instead of vanishing from the Exec
    // line.
    const bool needs_quotes = argument.empty() || std::any_of(argument.begin(), argument.end(), is_reserved);
    if (needs_quotes)
        quoted += '"';
    for (char c : argument) {
        // Inside quotes these four characters take a backslash; unquoted arguments never contain
        // them (see is_reserved).
        if (needs_quotes && (c == '"' || c == '`' || c == '$' || c == '\\'))
            quoted += '\\';
        quoted += c;
        // The % doubling applies whether or not the argument is quoted, because % is not a
        // reserved character.
        if (c == '%')
            quoted += '%';  // a lone % would start a field code
    }
    if (needs_quotes)
        quoted += '"';
    // The string-value layer doubles every backslash added above. For example, a$b is quoted as
    // "a\$b" and written to the file as "a\\$b".
    return escape_string_value(quoted);
}

// The name gets only string-value escaping, while the program also gets Exec quoting. With name
// "app" and program /usr/bin/app, this yields four lines: the group header, Type=Application,
// Version=1.0, Name=app, then Exec=/usr/bin/app.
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
    ZUVA_TRY(file);
    // The Exec key runs the program by its full path with no arguments, so a relative path would
    // depend on the launcher's working folder.
    if (!program.is_absolute())
        return Error("the program's path is not absolute");
    // On this platform native() gives the raw path bytes, and those bytes are what the entry text
    // would hold.
    if (!text::is_valid_utf8(program.native()))
        return Error("the program's path is not UTF-8, which a desktop file cannot hold");
    std::error_code failure;
    // create_directories reports no error when the folder already exists.
    std::filesystem::create_directories(folder, failure);
    if (failure)
        return Error("cannot create " + folder.string() + ": " + failure.message());

    // Written beside the entry and renamed over it: a crash leaves the old entry or the new one,
    // and a link planted at the entry's name is replaced rather than followed.
    if (auto written = base::write_atomically(*file, autostart_entry_text(name, program.native())); !written)
        return Error("cannot write " + file->string() + ": " + written.error().message);
    return {};
}

Status disable_autostart(const std::filesystem::path& folder, std::string_view name) {
    auto file = autostart_file(folder, name);
    ZUVA_TRY(file);
    // unlink removes the directory entry itself, even when it is a symbolic link. A missing file
    // gets its own message, which makes disabling an absent entry an error.
    if (::unlink(file->c_str()) != 0) {
        if (errno == ENOENT)
            return Error("no start-on-boot entry at " + file->string());
        return Error("cannot delete " + file->string() + ": " + base::errno_text(errno));
    }
    return {};
}

bool entry_text_is_enabled(std::string_view text) {
    // A later Exec line overrides an earlier one, but switched_off stays set once set: Hidden=true
    // followed by Hidden=false still leaves the entry off.
    bool in_group = false;
    bool has_exec = false;
    bool switched_off = false;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = trim_blanks(text.substr(0, end));
        // When the last line has no newline, it is still handled, and the loop then ends on the
        // empty remainder.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Trimming comes first, so an indented # line is also treated as a comment.
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            // Any other group header leaves the group, and a repeated [Desktop Entry] header
            // enters it again.
            in_group = line == kGroup;
            continue;
        }
        if (!in_group)
            continue;
        std::size_t equals = line.find('=');
        // A line without '=' inside the group is skipped without any error.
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
    ZUVA_TRY(file);
    // read_regular_file is given the size limit. A missing file means the entry is off; any other
    // failure is reported as an error.
    auto read = base::read_regular_file(*file, kEntryLimit);
    if (read.failure == base::ReadFailure::Missing)
        return false;
    if (!read.ok())
        return Error("cannot read " + file->string() + ": " + read.message);
    return entry_text_is_enabled(read.bytes);
}

}  // namespace zuva::xdg
