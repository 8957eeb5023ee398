#include <cstdlib>
#include <system_error>

#include "platform/base/read_regular_file.hpp"
#include "platform/base/write_file.hpp"
#include "platform/core/system.hpp"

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
    ZUVA_TRY(base);
    return *base / std::string(identifier);
}

Result<std::filesystem::path> app_data_dir(std::string_view identifier) {
    auto base = xdg_base("XDG_DATA_HOME", ".local/share");
    ZUVA_TRY(base);
    return *base / std::string(identifier);
}

Result<std::filesystem::path> app_settings_dir(const ApplicationHandle& app) {
    return settings_dir_for(app.config().identifier);
}

Result<std::string> read_text_file(const std::filesystem::path& path) {
    auto read = base::read_regular_file(path, kSmallFileLimit);
    if (!read.ok())
        return Error(std::move(read.message));
    return std::move(read.bytes);
}

Status write_small_file(const std::filesystem::path& path, std::string_view bytes) {
    std::error_code ignored;
    // A failure to create the folders is not final: the folder may be there all the same.
    std::filesystem::create_directories(path.parent_path(), ignored);
    return base::write_atomically(path, bytes);
}

}  // namespace zuva::platform
