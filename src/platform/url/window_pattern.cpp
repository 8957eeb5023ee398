/*
 * Compiles shell-style label patterns into a token list once, then matches whole labels against
 * that list. compile_window_pattern turns the text into code points and makes one Token per
 * character, escape or bracket class, keeping the text for source(). matches turns the label into
 * code points the same way and walks tokens and characters together, going back only to the most
 * recent star. Because both sides are UTF-32, "?" and a class each take one code point, not one
 * byte.
 */
#include "platform/url/window_pattern.hpp"

#include "platform/text/utf8.hpp"

namespace zuva::url {
namespace {

// Tests one non-star token against one code point; kStar gives false here, because matches deals
// with a star before it would call this.
bool token_matches(const WindowPattern::Token& token, char32_t c) {
    using Kind = WindowPattern::Token::Kind;
    switch (token.kind) {
        case Kind::kLiteral:
            return token.literal == c;
        case Kind::kAny:
            return true;
        case Kind::kClass: {
            bool in = false;
            // A class matches if any of its ranges holds c; "[a-cx]" has ranges a..c and x..x, so
            // 'b' is in.
            for (const auto& r : token.ranges) in = in || (c >= r.first && c <= r.last);
            // Comparing with negated flips the answer for "[!...]" and "[^...]" without a second
            // branch.
            return in != token.negated;
        }
        case Kind::kStar:
            break;
    }
    return false;
}

}  // namespace

zuva::Result<WindowPattern> compile_window_pattern(std::string_view text) {
    using Token = WindowPattern::Token;
    const std::u32string p = text::to_u32string(text);
    WindowPattern pattern;
    pattern.source_ = std::string(text);
    for (std::size_t i = 0; i < p.size(); ++i) {
        Token token{};
        token.kind = Token::Kind::kLiteral;
        if (p[i] == '*') {
            // Runs of stars are one star.
            if (!pattern.tokens_.empty() && pattern.tokens_.back().kind == Token::Kind::kStar)
                continue;
            token.kind = Token::Kind::kStar;
        } else if (p[i] == '?') {
            token.kind = Token::Kind::kAny;
        } else if (p[i] == '\\') {
            // The escaped code point becomes a literal, so "\*" matches only '*' and "\?" only
            // '?'.
            if (++i == p.size())
                return Error("window pattern ends in an escape: " + pattern.source_);
            token.literal = p[i];
        } else if (p[i] == '[') {
            token.kind = Token::Kind::kClass;
            std::size_t j = i + 1;
            if (j < p.size() && (p[j] == '!' || p[j] == '^')) {
                token.negated = true;
                ++j;
            }
            bool first = true;
            bool closed = false;
            for (; j < p.size(); ++j) {
                // A ']' directly after "[" or "[!" is a member, not the end: "[]a]" holds ']' and
                // 'a'.
                if (p[j] == ']' && !first) {
                    closed = true;
                    break;
                }
                first = false;
                char32_t low = p[j];
                if (low == '\\' && j + 1 < p.size())
                    low = p[++j];
                char32_t high = low;
                // A '-' makes a range only when something other than ']' follows it; in "[a-]" the
                // 'a' and the '-' become two one-character members.
                if (j + 2 < p.size() && p[j + 1] == '-' && p[j + 2] != ']') {
                    high = p[j + 2];
                    if (high == '\\' && j + 3 < p.size()) {
                        high = p[j + 3];
                        ++j;
                    }
                    j += 2;
                }
                if (high < low)
                    return Error("window pattern has a reversed range: " + pattern.source_);
                token.ranges.push_back({low, high});
            }
            if (!closed)
                return Error("window pattern has an unclosed \"[\": " + pattern.source_);
            // i now sits on the closing ']', and the outer loop's ++i steps past it.
            i = j;
        } else {
            token.literal = p[i];
        }
        pattern.tokens_.push_back(std::move(token));
    }
    return pattern;
}

// Linear-time wildcard matching: on a mismatch, only the most recent "*" is retried, one character
// further, which is enough because a later star can absorb whatever an earlier one would have.
bool WindowPattern::matches(std::string_view label) const {
    const std::u32string s = text::to_u32string(label);
    std::size_t t = 0;
    std::size_t i = 0;
    // SIZE_MAX means no star has been seen yet, so a mismatch fails at once.
    std::size_t star_token = SIZE_MAX;
    std::size_t star_pos = 0;
    while (i < s.size()) {
        if (t < tokens_.size() && tokens_[t].kind == Token::Kind::kStar) {
            // The star first matches nothing; star_pos records where it began.
            star_token = t++;
            star_pos = i;
        } else if (t < tokens_.size() && token_matches(tokens_[t], s[i])) {
            ++t;
            ++i;
        } else if (star_token != SIZE_MAX) {
            // The star takes one more character and the tokens after it are tried again; "*b" on
            // "abb" first fails on 'a', then matches at 1, passes the end of the tokens, and
            // retries from 2 to succeed at 3.
            t = star_token + 1;
            i = ++star_pos;
        } else {
            return false;
        }
    }
    while (t < tokens_.size() && tokens_[t].kind == Token::Kind::kStar) ++t;
    // Only trailing stars may stay unused; "ab?" against "ab" leaves "?" unmatched and fails.
    return t == tokens_.size();
}

}  // namespace zuva::url
