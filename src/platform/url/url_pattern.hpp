#pragma once
// The URL Pattern Standard without custom regular expressions: the tokenizer, the constructor-string
// parser, the pattern parser (named groups, wildcards, modifiers, {} groups), the encoding callbacks,
// pattern-string generation, and matching by the standard's generated regular expression, run on RE2:
// time linear in the input, no recursion per character, code points rather than bytes.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.hpp"
#include "platform/url/url.hpp"

namespace re2 {
class RE2;
}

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

// The most groups (named groups and wildcards) one component may hold. Matching with groups costs
// time linear in the text but growing with the square of the groups (each step carries every group's
// bounds), so a pattern of thousands of groups would take seconds per kilobyte. Real patterns hold a
// handful; the grants hold at most one.
inline constexpr std::size_t kMaxGroups = 32;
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

// One compiled component: its part list, its pattern string and its regular expression.
class ComponentPattern {
  public:
    const std::vector<Part>& parts() const noexcept { return parts_; }
    const std::string& pattern_string() const noexcept { return pattern_string_; }
    // Matches the whole `input`; on success, fills `groups` (name, value or nullopt) when given.
    bool match(std::string_view input,
               std::vector<std::pair<std::string, std::optional<std::string>>>* groups = nullptr) const;
    bool has_regexp_groups() const noexcept;
    // The regular expression, in RE2's syntax, that the component matches by.
    const std::string& regexp_string() const noexcept { return regexp_string_; }

  private:
    friend class Compiler;
    // Two shapes need no engine: the lone "*" and a text without wildcards or modifiers. The grant
    // patterns are mostly these, and the permission check runs on every bridge call.
    enum class Shape : std::uint8_t { kRegexp, kAnything, kExactly };
    bool match_without_groups(std::string_view input) const;

    std::vector<Part> parts_;
    std::string pattern_string_;
    std::string regexp_string_;
    Shape shape_ = Shape::kRegexp;
    std::string exact_;  // the whole text for kExactly
    // Shared, never changed after compiling (RE2 matches from many threads at once).
    std::shared_ptr<const re2::RE2> regexp_;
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
// Refuses custom regular expressions and a component of more than kMaxGroups groups.
[[nodiscard]] zuva::Result<UrlPattern> compile(Init init);

}  // namespace zuva::url::pattern
