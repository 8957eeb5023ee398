#pragma once
// Start on boot through an XDG autostart file: $XDG_CONFIG_HOME/autostart/<name>.desktop, whose Exec
// key starts the program by its full path with no arguments. Plain file work, no desktop library.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/base/result.hpp"

namespace zuva::xdg {

// $XDG_CONFIG_HOME/autostart, or $HOME/.config/autostart when the variable is unset, empty or not
// an absolute path (the XDG Base Directory rule).
[[nodiscard]] Result<std::filesystem::path> autostart_folder();

// The entry file for `name` in `folder`. `name` must be a plain file-name stem.
[[nodiscard]] Result<std::filesystem::path> autostart_file(const std::filesystem::path& folder,
                                                           std::string_view name);

// One argument of an Exec key as the Desktop Entry Specification writes it: quoted when it holds a
// blank or a reserved character (with ", `, $ and \ escaped inside the quotes), % doubled, and then
// escaped as a string value (\ as \\, line breaks and tabs as \n, \r, \t).
[[nodiscard]] std::string exec_argument(std::string_view argument);

// The whole entry file for `name` starting `program`.
[[nodiscard]] std::string autostart_entry_text(std::string_view name, std::string_view program);

// Writes the entry atomically (a new file renamed over it, never through a link), creating the folder.
[[nodiscard]] Status enable_autostart(const std::filesystem::path& folder, std::string_view name,
                                      const std::filesystem::path& program);
// Deletes the entry; a missing entry is an error.
[[nodiscard]] Status disable_autostart(const std::filesystem::path& folder, std::string_view name);
// On when the entry exists with an Exec key in its [Desktop Entry] group and is not switched off by
// Hidden=true or X-GNOME-Autostart-enabled=false. A missing entry is off; one that cannot be read,
// is not a regular file (a link, a FIFO, ...) or is larger than 64 KiB is an error.
[[nodiscard]] Result<bool> autostart_enabled(const std::filesystem::path& folder, std::string_view name);

// Whether the text of an entry file switches it on (the rule above).
[[nodiscard]] bool entry_text_is_enabled(std::string_view text);

}  // namespace zuva::xdg
