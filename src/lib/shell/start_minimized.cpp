#include "lib/shell/start_minimized.hpp"

#include <cstdint>

namespace zuva {

namespace {

// Decodes one UTF-8 scalar at `at`; false for an ill-formed sequence.
bool decode_scalar(std::string_view text, std::size_t& at, char32_t& out) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    std::size_t length;
    char32_t value;
    char32_t minimum;
    if (lead < 0x80) {
        out = lead;
        at += 1;
        return true;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1Fu, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0Fu, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07u, minimum = 0x10000;
    } else {
        return false;
    }
    if (at + length > text.size())
        return false;
    for (std::size_t i = 1; i < length; ++i) {
        const std::uint8_t next = byte(at + i);
        if ((next & 0xC0) != 0x80)
            return false;
        value = (value << 6) | (next & 0x3Fu);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return false;
    out = value;
    at += length;
    return true;
}

// The Unicode White_Space property.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

}  // namespace

bool start_minimized_text_is_on(std::string_view bytes) {
    std::u32string scalars;
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t c;
        if (!decode_scalar(bytes, at, c))
            return false;  // not valid UTF-8: off
        scalars.push_back(c);
    }
    std::size_t first = 0;
    std::size_t last = scalars.size();
    while (first < last && is_white_space(scalars[first]))
        ++first;
    while (last > first && is_white_space(scalars[last - 1]))
        --last;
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
    const bool was_on = is_start_minimized(app);
    auto path = start_minimized_path(app);
    if (!path)
        return;
    (void)platform::write_small_file(*path, was_on ? "0" : "1");
}

}  // namespace zuva
