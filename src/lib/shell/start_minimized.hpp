#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "lib/app_types.hpp"

namespace zuva {

inline constexpr std::string_view kStartMinimizedFile = "start-minimized";

std::optional<std::filesystem::path> start_minimized_path(const ApplicationHandle& app);
// True only when the file, read as UTF-8 and trimmed of Unicode White_Space at both ends, is "1".
bool is_start_minimized(const ApplicationHandle& app);
// The reading rule applied to the file's bytes.
bool start_minimized_text_is_on(std::string_view bytes);
// Turns the setting over: writes the one byte "0" when it was on, "1" otherwise; failures ignored.
void toggle_start_minimized(const ApplicationHandle& app);

}  // namespace zuva
