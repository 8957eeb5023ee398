#pragma once
// Origin patterns of the permission grants: a URL Pattern constructor string, compiled once.

#include <memory>
#include <string>
#include <string_view>

#include "platform/base/result.hpp"
#include "platform/url/url.hpp"

namespace zuva::url {

namespace pattern {
class UrlPattern;
}

class OriginPattern {
  public:
    // True when every component of the URL matches the pattern's.
    bool matches(const ParsedUrl& url) const;
    // The same for URL text; text that does not parse as a URL matches nothing.
    bool matches(std::string_view url) const;
    // The pattern text, unchanged.
    const std::string& source() const noexcept { return source_; }

  private:
    friend zuva::Result<OriginPattern> parse_origin_pattern(std::string_view pattern);
    std::string source_;
    // Shared, never changed after compiling: copying a pattern copies a reference.
    std::shared_ptr<const pattern::UrlPattern> compiled_;
};

// Parses a constructor string such as "https://*.example.com" by the URL Pattern Standard. A path
// that is absent, empty or "/" becomes "*", and so do an absent or empty query and fragment, so that a
// pattern naming a scheme and host covers every page under it. Patterns with custom regular
// expressions are refused.
[[nodiscard]] zuva::Result<OriginPattern> parse_origin_pattern(std::string_view pattern);

}  // namespace zuva::url
