/*
 * Parses single raw header lines. status_line_reason takes the reason phrase out of a status line,
 * and content_length_header reads a decimal Content-Length value. Both strip the trailing CR and
 * LF first and give nothing for a line they do not recognise.
 */
#include "platform/net/response_head.hpp"

#include <cstddef>
#include <limits>

namespace zuva::net::detail {
namespace {

std::string_view strip_line_end(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    return line;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

std::optional<std::string> status_line_reason(std::string_view line) {
    line = strip_line_end(line);
    // HTTP-version SP status-code SP [ reason-phrase ]; libcurl also hands over "HTTP/2 200" lines
    // that end right after the code.
    if (!line.starts_with("HTTP/")) {
        return std::nullopt;
    }
    const std::size_t first_blank = line.find(' ');
    if (first_blank == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view rest = line.substr(first_blank + 1);
    // Exactly three digits must follow the first blank, so "HTTP/1.1 2OO OK" is refused.
    if (rest.size() < 3 || !is_digit(rest[0]) || !is_digit(rest[1]) || !is_digit(rest[2])) {
        return std::nullopt;
    }
    rest.remove_prefix(3);
    // A line that ends right after the code, such as "HTTP/2 200", gives an empty reason rather
    // than nothing.
    if (rest.empty()) {
        return std::string();
    }
    // A fourth character that is not a blank, as in "HTTP/1.1 2000", means the code is not three
    // digits.
    if (rest.front() != ' ') {
        return std::nullopt;
    }
    rest.remove_prefix(1);
    return std::string(rest);
}

std::optional<std::uint64_t> content_length_header(std::string_view line) {
    line = strip_line_end(line);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos ||
        !equals_ignoring_ascii_case(line.substr(0, colon), "content-length")) {
        return std::nullopt;
    }
    // Blanks around the value are allowed, so "Content-Length:  42 " gives 42. A sign or an inner
    // blank fails the digit loop.
    const std::string_view value = trim_blanks(line.substr(colon + 1));
    if (value.empty()) {
        return std::nullopt;
    }
    std::uint64_t number = 0;
    for (const char c : value) {
        if (!is_digit(c)) {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Checks before multiplying, so a value past 2^64-1 gives nothing instead of wrapping.
        if (number > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            return std::nullopt;
        }
        number = number * 10 + digit;
    }
    return number;
}

}  // namespace zuva::net::detail
