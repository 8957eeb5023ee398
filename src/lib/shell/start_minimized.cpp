/*
 * Keeps the start-minimised setting as a small file in the application settings folder. Reading
 * trims Unicode White_Space from both ends and compares the rest with "1". Toggling reads the
 * current value and then writes the opposite. A missing folder, an unreadable file and invalid
 * UTF-8 all count as off.
 */
#include "lib/shell/start_minimized.hpp"

#include "platform/core/system.hpp"
#include "platform/text/utf8.hpp"

namespace zuva {

namespace {

// The Unicode White_Space property.
bool is_white_space(char32_t c) {
    // The C0 controls from tab to carriage return, space, NEL, no-break space, and the listed
    // spaces and separators above U+1680.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

}  // namespace

bool start_minimized_text_is_on(std::string_view bytes) {
    if (!text::is_valid_utf8(bytes))
        return false;  // not valid UTF-8: off
    const std::u32string scalars = text::to_u32string(bytes);
    std::size_t first = 0;
    std::size_t last = scalars.size();
    while (first < last && is_white_space(scalars[first])) ++first;
    while (last > first && is_white_space(scalars[last - 1])) --last;
    // Example: "\n 1 \r\n" trims to "1" and is on; "01", "1 1" and an empty file are off, the last
    // because last - first is 0.
    return last - first == 1 && scalars[first] == U'1';
}

std::optional<std::filesystem::path> start_minimized_path(const ApplicationHandle& app) {
    auto folder = platform::app_settings_dir(app);
    if (!folder)
        return std::nullopt;
    return *folder / std::string(kStartMinimizedFile);
}

bool is_start_minimized(const ApplicationHandle& app) {
    auto path = start_minimized_path(app);
    if (!path)
        return false;
    auto text = platform::read_text_file(*path);
    if (!text)
        return false;
    return start_minimized_text_is_on(*text);
}

void toggle_start_minimized(const ApplicationHandle& app) {
    // Read before the write; a file that is missing or unreadable reads as off, so the toggle
    // writes "1".
    const bool was_on = is_start_minimized(app);
    auto path = start_minimized_path(app);
    // Without a settings folder nothing is written and the setting stays off.
    if (!path)
        return;
    (void)platform::write_small_file(*path, was_on ? "0" : "1");
}

}  // namespace zuva
