#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zuva {

// 8 bytes as 16 lower-case hexadecimal digits, high four bits first.
std::string format_desktop_token(const std::array<std::uint8_t, 8>& bytes);

// Made anew at every start from the secure random source; zeros stay when the source fails.
std::string make_desktop_token();

// The main web view's user agent: 140 characters with the product, deep-link and token markers.
std::string desktop_user_agent(std::string_view token);

}  // namespace zuva
