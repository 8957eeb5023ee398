#pragma once
// The URL Pattern Standard without custom regular expressions: the tokenizer, the constructor-string
// parser, the pattern parser (named groups, wildcards, modifiers, {} groups), the encoding callbacks,
// pattern-string generation, and a matcher that walks the part list with the same choices as the
// standard's generated regular expression would make.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/result.hpp"
#include "platform/url/url.hpp"

namespace zuva::url::pattern {

enum class Component : std::uint8_t {
    kProtocol,
    kUsername,
    kPassword,
    kHostname,
    kPort,
    kPathname,
    kSearch,
    kHash
};
inline constexpr std::size_t kComponentCount = 8;
inline constexpr std::array<const char*, kComponentCount> kComponentNames = {
    "protocol", "username", "password", "hostname", "port", "pathname", "search", "hash"};

// A URLPatternInit: the components a pattern text names; an absent one is nullopt.
using Init = std::array<std::optional<std::string>, kComponentCount>;

enum class Modifier : std::uint8_t { kNone, kOptional, kZeroOrMore, kOneOrMore };
enum class PartType : std::uint8_t { kFixedText, kRegexp, kSegmentWildcard, kFullWildcard };

struct Part {
    PartType type = PartType::kFixedText;
    std::string value;  // fixed text, or the regexp text (never used: custom regexps are refused)
    Modifier modifier = Modifier::kNone;
    std::string name;
    std::string prefix;
    std::string suffix;
};

// One compiled component: its part list and the delimiter of its segment wildcard.
class ComponentPattern {
  public:
    const std::vector<Part>& parts() const noexcept { return parts_; }
    const std::string& pattern_string() const noexcept { return pattern_string_; }
    // Matches the whole `input`; on success, fills `groups` (name, value or nullopt) when given.
    bool match(std::string_view input,
               std::vector<std::pair<std::string, std::optional<std::string>>>* groups = nullptr) const;
    bool has_regexp_groups() const noexcept;

  private:
    friend class Compiler;
    std::vector<Part> parts_;
    std::string pattern_string_;
    char delimiter_ = 0;  // 0: no delimiter, every code point is in a segment
};

struct ComponentResult {
    std::string input;
    std::vector<std::pair<std::string, std::optional<std::string>>> groups;
};

class UrlPattern {
  public:
    const ComponentPattern& component(Component c) const noexcept {
        return components_[static_cast<std::size_t>(c)];
    }
    // The standard's exec for a URL string, without a base: nullopt when it does not parse or match.
    std::optional<std::array<ComponentResult, kComponentCount>> exec(std::string_view url) const;
    std::optional<std::array<ComponentResult, kComponentCount>> exec(const ParsedUrl& url) const;
    bool test(const ParsedUrl& url) const;

  private:
    friend zuva::Result<UrlPattern> compile(Init init);
    std::array<ComponentPattern, kComponentCount> components_;
};

// "parse a constructor string": the components that a pattern text like "https://*.example.com" names.
[[nodiscard]] zuva::Result<Init> parse_constructor_string(std::string_view input);

// Process the init (type "pattern", no base URL), fill absent components with "*", and compile each.
[[nodiscard]] zuva::Result<UrlPattern> compile(Init init);

}  // namespace zuva::url::pattern
