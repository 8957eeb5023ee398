#pragma once
// The host parser and serializer of the URL Standard: domains (through domain to ASCII), IPv4 in all
// its numeric forms, IPv6 and opaque hosts.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/url/url.hpp"

namespace zuva::url::detail {

// Host-parses `input` and appends the serialized host to `out`. `is_opaque` is true for a URL whose
// scheme is not special. Returns the host's kind, or nullopt on failure (then `out` holds garbage past
// its old size, which the caller drops).
std::optional<HostKind> parse_host(std::string_view input, bool is_opaque, std::string& out);

// The IPv4 parser; nullopt on failure.
std::optional<std::uint32_t> parse_ipv4(std::string_view input);
// The IPv6 parser on the text between the brackets; nullopt on failure.
std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input);

void serialize_ipv4(std::uint32_t address, std::string& out);
void serialize_ipv6(const std::array<std::uint16_t, 8>& pieces, std::string& out);

// True when the domain's last label is a number (the "ends in a number" checker).
bool ends_in_a_number(std::string_view domain) noexcept;

}  // namespace zuva::url::detail
