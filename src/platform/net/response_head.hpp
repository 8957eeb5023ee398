#pragma once
// Reading the parts of an answer's head that the client reports: the status line's reason phrase
// and a decimal content-length. Kept apart from the transfer code so the parsing can be tested alone.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zuva::net::detail {

// For a status line ("HTTP/1.1 404 Not Found\r\n") gives the reason phrase as sent ("Not Found"),
// without the line end; an empty text when the line carries none. Not a status line: nothing.
std::optional<std::string> status_line_reason(std::string_view line);

// For a "Content-Length" header line (name in any case) whose value is a decimal number that fits
// 64 bits, gives that number; any other line or value: nothing.
std::optional<std::uint64_t> content_length_header(std::string_view line);

}  // namespace zuva::net::detail
