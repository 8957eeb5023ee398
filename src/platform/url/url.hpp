#pragma once
// URL records and the basic URL parser of the WHATWG URL Standard.
//
// A ParsedUrl keeps its whole serialisation in one string and the components as offsets into it, so
// that parsing costs one buffer and every getter is a view or a small copy.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result.hpp"

namespace zuva::url {

namespace detail {
class UrlParser;
}

// The host's kind as the host parser produced it.
enum class HostKind : std::uint8_t { kNone, kEmpty, kDomain, kIpv4, kIpv6, kOpaque };

class ParsedUrl {
  public:
    ParsedUrl() = default;

    std::string_view scheme() const noexcept { return std::string_view(href_).substr(0, scheme_end_); }
    std::string_view username() const noexcept;
    std::string_view password() const noexcept;
    // The serialized host; absent when the host is null.
    std::optional<std::string> host_text() const;
    std::string_view host_view() const noexcept { return slice(host_start_, host_end_); }
    HostKind host_kind() const noexcept { return host_kind_; }
    // Absent when the port is null; a scheme's default port is never kept.
    std::optional<std::uint16_t> port() const noexcept;
    std::string path_text() const { return std::string(path_view()); }
    std::string_view path_view() const noexcept { return slice(path_start_, path_end()); }
    std::optional<std::string_view> query() const noexcept;
    std::optional<std::string_view> fragment() const noexcept;
    // The URL serializer's output: "the whole URL".
    const std::string& href() const noexcept { return href_; }

    // The URL class's getters.
    std::string protocol() const { return std::string(href_, 0, static_cast<std::size_t>(scheme_end_) + 1); }
    std::string host() const;
    std::string hostname() const { return std::string(host_view()); }
    std::string port_text() const;
    std::string pathname() const { return path_text(); }
    std::string search() const;
    std::string hash() const;
    // The ASCII serialization of the URL's origin; "null" for an opaque origin.
    std::string origin() const;

    bool has_opaque_path() const noexcept { return opaque_path_; }
    bool is_special() const noexcept { return special_; }
    bool has_host() const noexcept { return host_kind_ != HostKind::kNone; }
    bool has_credentials() const noexcept { return host_start_ > scheme_end_ + 3 && has_host(); }

  private:
    friend class detail::UrlParser;
    static constexpr std::uint32_t kAbsent = UINT32_MAX;

    std::string_view slice(std::uint32_t begin, std::uint32_t end) const noexcept {
        return std::string_view(href_).substr(begin, end - begin);
    }
    std::uint32_t path_end() const noexcept {
        if (query_start_ != kAbsent)
            return query_start_;
        if (fragment_start_ != kAbsent)
            return fragment_start_;
        return static_cast<std::uint32_t>(href_.size());
    }

    std::string href_;
    std::uint32_t scheme_end_ = 0;    // index of the ":" after the scheme
    std::uint32_t username_end_ = 0;  // the username runs from scheme_end_ + 3 to here
    std::uint32_t host_start_ = 0;    // just after "//" or after the "@" of the user information
    std::uint32_t host_end_ = 0;
    std::uint32_t path_start_ = 0;            // after the port, and after a "/." that keeps "//" paths apart
    std::uint32_t query_start_ = kAbsent;     // index of "?"
    std::uint32_t fragment_start_ = kAbsent;  // index of "#"
    std::int32_t port_ = -1;
    HostKind host_kind_ = HostKind::kNone;
    bool special_ = false;
    bool opaque_path_ = false;
};

// The longest input parse_url takes: 256 MiB.
inline constexpr std::size_t kMaxInputBytes = std::size_t{256} << 20;

// Parses `input` against `base` by the basic URL parser. Failure is an Error; the parser never throws
// except for running out of memory.
[[nodiscard]] zuva::Result<ParsedUrl> parse_url(std::string_view input, const ParsedUrl* base = nullptr);

// The default port of a special scheme, or -1.
int default_port(std::string_view scheme) noexcept;

}  // namespace zuva::url
