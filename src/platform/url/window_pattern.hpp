#pragma once
// Shell-style wildcard patterns for window and web-view labels: "*" any run, "?" one character,
// "[...]" a class ("[!...]" or "[^...]" negated, "a-z" ranges, "\" escapes). Case-sensitive, and
// matched against the whole label, character by character (UTF-8 code points).

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.hpp"

namespace zuva::url {

class WindowPattern {
  public:
    bool matches(std::string_view label) const;
    const std::string& source() const noexcept { return source_; }

    struct Range {
        char32_t first;
        char32_t last;
    };
    struct Token {
        enum class Kind : unsigned char { kLiteral, kAny, kStar, kClass } kind;
        char32_t literal = 0;
        bool negated = false;
        std::vector<Range> ranges;
    };

  private:
    friend zuva::Result<WindowPattern> compile_window_pattern(std::string_view pattern);
    std::string source_;
    std::vector<Token> tokens_;
};

// Compiles the pattern once; an unclosed "[" or a trailing "\" is an error.
[[nodiscard]] zuva::Result<WindowPattern> compile_window_pattern(std::string_view pattern);

}  // namespace zuva::url
