#include "lib/shell/user_agent.hpp"

#include "platform/core/random.hpp"

namespace zuva {

namespace {
// The markers are fixed texts: "0.2" does not follow the package version.
constexpr std::string_view kUserAgentHead =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) ZUVADesktop/0.2 zuvadeep/1 "
    "zuvatok/";
constexpr std::string_view kUserAgentTail = " Safari/605.1.15";
}  // namespace

std::string format_desktop_token(const std::array<std::uint8_t, 8>& bytes) {
    constexpr char kDigits[] = "0123456789abcdef";
    std::string token;
    token.reserve(16);
    for (std::uint8_t byte : bytes) {
        token.push_back(kDigits[byte >> 4]);
        token.push_back(kDigits[byte & 0x0f]);
    }
    return token;
}

std::string make_desktop_token() {
    std::array<std::uint8_t, 8> bytes{};
    std::array<std::uint8_t, 8> drawn{};
    // A failing source may have written part of the buffer; the token then stays all zeros.
    if (platform::secure_random_bytes(drawn))
        bytes = drawn;
    return format_desktop_token(bytes);
}

std::string desktop_user_agent(std::string_view token) {
    std::string agent;
    agent.reserve(kUserAgentHead.size() + token.size() + kUserAgentTail.size());
    agent.append(kUserAgentHead).append(token).append(kUserAgentTail);
    return agent;
}

}  // namespace zuva
