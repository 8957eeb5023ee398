#pragma once
// The system's services as the application uses them: notifications, opening a link, the user's
// folders, the package version, small settings files and starting on boot.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/base/result.hpp"
#include "platform/core/backend.hpp"
#include "platform/core/handles.hpp"

namespace zuva::platform {

Status show_notification(const ApplicationHandle& app, NotificationRequest request);
Status open_with_system_handler(const ApplicationHandle& app, const std::string& url);
// The per-user settings folder: $XDG_CONFIG_HOME (or ~/.config) joined with the identifier.
[[nodiscard]] Result<std::filesystem::path> app_settings_dir(const ApplicationHandle& app);
// The per-user data folder: $XDG_DATA_HOME (or ~/.local/share) joined with `identifier`.
[[nodiscard]] Result<std::filesystem::path> app_data_dir(std::string_view identifier);
[[nodiscard]] Result<std::filesystem::path> settings_dir_for(std::string_view identifier);
std::string get_package_version(const ApplicationHandle& app);

// ---- files ----
// The settings files are a few bytes; anything larger than this is not one of ours.
inline constexpr std::size_t kSmallFileLimit = 64 * 1024;
// Reads a regular file of at most kSmallFileLimit bytes. A FIFO, device, folder or symbolic link
// is "not a file" and a larger file "too large", both errors; neither blocks nor reads it whole.
[[nodiscard]] Result<std::string> read_text_file(const std::filesystem::path& path);
// Creates the parent folders, then replaces the file atomically: the old or the new bytes are
// there after a crash, and a symbolic link at the path is replaced, never written through.
[[nodiscard]] Status write_small_file(const std::filesystem::path& path, std::string_view bytes);

// ---- starting on boot (the autostart extension's operations) ----
Status autostart_enable(const ApplicationHandle& app);
Status autostart_disable(const ApplicationHandle& app);
[[nodiscard]] Result<bool> autostart_is_enabled(const ApplicationHandle& app);

}  // namespace zuva::platform
