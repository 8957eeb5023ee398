// URL Pattern Standard: tokenizer, constructor-string parser, pattern parser and matcher.
// Each component is matched by the regular expression the standard generates for it, written in RE2's
// syntax and run on RE2, which is linear in the text. Custom regular expressions ("(...)" groups) are
// tokenized, so that constructor strings holding them split correctly, but compiling one is refused:
// no caller needs them, and their syntax is JavaScript's, which RE2 only partly shares.

#include "platform/url/url_pattern.hpp"

#include <re2/re2.h>
#include <unictype.h>

#include <algorithm>

#include "platform/text/utf8.hpp"
#include "platform/url/host.hpp"
#include "platform/url/percent_encode.hpp"

namespace zuva::url::pattern {
namespace {

// ---- Tokenizer --------------------------------------------------------------------------------

enum class TokenType : std::uint8_t {
    // Group delimiters "{" and "}", each a token of its own; the constructor-string parser tracks
    // their depth so that separators inside a group do not end a component.
    kOpen,
    kClose,
    kRegexp,
    kName,
    kChar,
    kEscapedChar,
    // Only "+" and "?"; "*" gets its own type because it is read as a full wildcard when no name
    // precedes it.
    kOtherModifier,
    kAsterisk,
    kEnd,
    // Produced only under Policy::kLenient, for a construct that kStrict would refuse; its value
    // is always the single code point at which the construct started.
    kInvalidChar
};

// The value differs from the covered text for most types: kName omits the ":", kRegexp omits both
// parentheses, kEscapedChar omits the backslash, and kEnd is empty.
struct Token {
    TokenType type;
    std::size_t index;  // code point index of the token's start in the input
    std::u32string value;
};

// kStrict makes tokenize fail on the first bad construct; kLenient records a kInvalidChar token
// and goes on with the code point after it.
enum class Policy : std::uint8_t { kStrict, kLenient };

// The first code point of a name may be "$", "_", an ASCII letter or an ID_Start code point; later
// ones also allow ASCII digits, ZWNJ, ZWJ and ID_Continue. So ":a1" names "a1", while ":1a" has no
// name at all.
bool is_name_code_point(char32_t cp, bool first) {
    if (cp == '$' || cp == '_')
        return true;
    if (cp < 0x80) {
        const char c = static_cast<char>(cp);
        return detail::is_ascii_alpha(c) || (!first && detail::is_ascii_digit(c));
    }
    if (!first && (cp == 0x200C || cp == 0x200D))
        return true;
    return first ? uc_is_property_id_start(static_cast<ucs4_t>(cp))
                 : uc_is_property_id_continue(static_cast<ucs4_t>(cp));
}

// Indices are code point indices into input, not byte offsets. The vector always ends with exactly
// one kEnd token, whose index equals the input length, because no other step adds one.
zuva::Result<std::vector<Token>> tokenize(const std::u32string& input, Policy policy) {
    std::vector<Token> tokens;
    const std::size_t length = input.size();
    std::size_t index = 0;
    // The token starts at the current index, whatever part of the input its value is taken from;
    // index then jumps to next, so every branch must pass the position after everything it
    // consumed.
    auto add = [&](TokenType type, std::size_t next, std::size_t value_pos, std::size_t value_length) {
        tokens.push_back({type, index, input.substr(value_pos, value_length)});
        index = next;
    };
    // Returns false under kStrict, and the caller then returns the error. Under kLenient it emits
    // the invalid token and advances index, so the caller must continue without adding anything
    // else.
    auto error = [&](std::size_t next, std::size_t value_pos) -> bool {
        if (policy == Policy::kStrict)
            return false;
        add(TokenType::kInvalidChar, next, value_pos, next - value_pos);
        return true;
    };
    const Error invalid("invalid pattern");
    while (index < length) {
        const char32_t cp = input[index];
        const std::size_t next = index + 1;
        if (cp == '*') {
            add(TokenType::kAsterisk, next, index, 1);
        } else if (cp == '+' || cp == '?') {
            add(TokenType::kOtherModifier, next, index, 1);
        } else if (cp == '\\') {
            // A backslash as the last code point has nothing to escape.
            if (index == length - 1) {
                if (!error(next, index))
                    return invalid;
                continue;
            }
            // Consumes two code points but keeps only the second: "\:" yields a kEscapedChar ":"
            // and index moves on by 2.
            add(TokenType::kEscapedChar, next + 1, next, 1);
        } else if (cp == '{') {
            add(TokenType::kOpen, next, index, 1);
        } else if (cp == '}') {
            add(TokenType::kClose, next, index, 1);
        } else if (cp == ':') {
            std::size_t position = next;
            while (position < length && is_name_code_point(input[position], position == next)) ++position;
            // A ":" with no valid name code point after it, as in ":/" or a trailing ":". Under
            // kLenient the ":" alone becomes the invalid token.
            if (position == next) {
                if (!error(next, index))
                    return invalid;
                continue;
            }
            // For ":id/" the token is kName "id"; index moves to the "/", which is then tokenized
            // on its own.
            add(TokenType::kName, position, next, position - next);
        } else if (cp == '(') {
            // Scans to the matching ")" while counting nested parentheses. Non-ASCII text, a "?"
            // right after the opening "(", a dangling backslash and a nested "(" not followed by
            // "?" all fail the group.
            int depth = 1;
            std::size_t position = next;
            bool failed = false;
            while (position < length) {
                const char32_t c = input[position];
                if (c >= 0x80 || (position == next && c == '?')) {
                    failed = true;
                    break;
                }
                if (c == '\\') {
                    if (position == length - 1 || input[position + 1] >= 0x80) {
                        failed = true;
                        break;
                    }
                    // An escape skips the backslash and the ASCII code point it escapes, so an
                    // escaped ")" or "(" does not change depth.
                    position += 2;
                    continue;
                }
                if (c == ')') {
                    if (--depth == 0) {
                        // Moves position past the closing ")", so it ends up one beyond the group.
                        ++position;
                        break;
                    }
                } else if (c == '(') {
                    ++depth;
                    if (position == length - 1 || input[position + 1] != '?') {
                        failed = true;
                        break;
                    }
                }
                ++position;
            }
            // This covers three failures: a refused construct, an unterminated group (input ended
            // with depth above 0) and an empty "()", where only the ")" was consumed. Under
            // kLenient only the "(" becomes invalid and the tokenizer resumes right after it.
            if (failed || depth != 0 || position - next - 1 == 0) {
                if (!error(next, index))
                    return invalid;
                continue;
            }
            // The value excludes both parentheses: for "(a|b)" position ends 6 past the "(", next
            // is 1 past it, and the length is 6 - 1 - 1 = 4, giving "a|b" and its closing...
            // precisely the 3 code points "a|b" plus nothing, since position - next - 1 drops the
            // ")".
            add(TokenType::kRegexp, position, next, position - next - 1);
        } else {
            add(TokenType::kChar, next, index, 1);
        }
    }
    tokens.push_back({TokenType::kEnd, index, {}});
    return tokens;
}

// ---- Options and encoding callbacks ------------------------------------------------------------

struct Options {
    // delimiter is the character that a segment wildcard may not match, with 0 meaning none.
    // prefix is the character that, directly before a group, becomes that group's prefix, with 0
    // meaning none.
    char delimiter = 0;
    char prefix = 0;
};

constexpr Options kDefaultOptions{};
// Hostnames use "." as the delimiter, so ":sub" stops at a label boundary. No character is taken
// as a prefix.
constexpr Options kHostnameOptions{'.', 0};
// Pathnames use "/" as both delimiter and prefix, so "/:id" makes one group with prefix "/" that
// matches a single path segment.
constexpr Options kPathnameOptions{'/', '/'};

using Callback = zuva::Result<std::string> (*)(std::string_view);

zuva::Result<std::string> canonicalize_protocol(std::string_view value) {
    if (value.empty())
        return std::string();
    auto url = parse_url(std::string(value) + "://dummy.invalid/");
    if (!url.ok())
        return Error("invalid protocol in pattern");
    return std::string(url->scheme());
}

// Percent-encodes with the userinfo set; it never returns an error.
zuva::Result<std::string> canonicalize_userinfo(std::string_view value) {
    std::string out;
    detail::append_encoded(out, value, detail::kUserinfoSet);
    return out;
}

// The hostname state with a state override: the host ends at "/", "?", "#" or "\"; a ":" fails.
zuva::Result<std::string> canonicalize_hostname(std::string_view value) {
    // An empty value yields an empty result, before the checks below that would reject an empty
    // host.
    if (value.empty())
        return std::string();
    // Text from the first terminator onward is dropped, so "example.com/x" is checked as
    // "example.com"; with no terminator, substr(0, npos) keeps the whole value.
    const std::size_t end = value.find_first_of("/?#\\");
    const std::string_view host = value.substr(0, end);
    // Tracks brackets so that the colons of an IPv6 literal such as "[::1]" are allowed and only a
    // colon outside brackets fails.
    bool inside_brackets = false;
    for (char c : host) {
        if (c == '[')
            inside_brackets = true;
        if (c == ']')
            inside_brackets = false;
        if (c == ':' && !inside_brackets)
            return Error("invalid hostname in pattern");
    }
    // Reached for a value that starts with a terminator, such as "/x", where nothing is left to
    // parse.
    if (host.empty())
        return Error("invalid hostname in pattern");
    std::string out;
    if (!detail::parse_host(host, false, out))
        return Error("invalid hostname in pattern");
    return out;
}

// Chosen by compile() when the hostname pattern text starts an IPv6 literal. It accepts only hex
// digits, brackets and colons, and lowercases them, so "[::A]" becomes "[::a]".
zuva::Result<std::string> canonicalize_ipv6_hostname(std::string_view value) {
    std::string out;
    for (char c : value) {
        if (!detail::is_ascii_hex_digit(c) && c != '[' && c != ']' && c != ':') {
            return Error("invalid IPv6 hostname in pattern");
        }
        out.push_back(detail::ascii_lower(c));
    }
    return out;
}

// Accepts only ASCII digits and returns the number without leading zeros, so "080" becomes "80".
// An empty value stays empty.
zuva::Result<std::string> canonicalize_port(std::string_view value) {
    if (value.empty())
        return std::string();
    std::size_t end = 0;
    std::uint32_t port = 0;
    while (end < value.size() && detail::is_ascii_digit(value[end])) {
        // The running value is clamped at 100000, so an arbitrarily long digit string cannot wrap
        // the 32-bit value and still ends up above 65535: "9999999999" stays at 100000 and fails.
        port = std::min<std::uint32_t>(port * 10 + static_cast<std::uint32_t>(value[end] - '0'), 100000);
        ++end;
    }
    // Fails on the first non-digit, as in "8a", where end stops at 1 of 2, and on values above
    // 65535 such as "65536".
    if (end != value.size() || port > 65535)
        return Error("invalid port in pattern");
    return std::to_string(port);
}

zuva::Result<std::string> canonicalize_pathname(std::string_view value) {
    if (value.empty())
        return std::string();
    const bool leading_slash = value.front() == '/';
    std::string text = "https://dummy.invalid";
    if (!leading_slash)
        text += "/-";
    // The standard runs the parser on the value alone, in the path start state: nothing is stripped
    // from its ends (tabs and newlines are still removed), and "?" and "#" do not end the path. The
    // whole URL parser would strip trailing spaces and C0 controls, so those are encoded here as the
    // path state encodes them.
    std::size_t blank_tail = value.size();
    while (blank_tail > 0 && static_cast<unsigned char>(value[blank_tail - 1]) <= 0x20) --blank_tail;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // Encoded so that the URL parser keeps "?" and "#" inside the path instead of starting a
        // query or fragment there.
        if (c == '?') {
            text += "%3F";
        } else if (c == '#') {
            text += "%23";
        } else if (i >= blank_tail && c != '\t' && c != '\n' && c != '\r') {
            detail::append_encoded(text, std::string_view(&c, 1), detail::kPathSet);
        } else {
            text.push_back(c);
        }
    }
    // Any parse failure is reported as an invalid pathname, whatever the URL parser's own reason
    // was.
    auto url = parse_url(text);
    if (!url.ok())
        return Error("invalid pathname in pattern");
    std::string path = url->pathname();
    if (!leading_slash)
        path.erase(0, 2);
    return path;
}

// Used for non-special schemes, whose paths are opaque: only the C0 control set is encoded, and it
// never fails.
zuva::Result<std::string> canonicalize_opaque_pathname(std::string_view value) {
    std::string out;
    detail::append_encoded(out, value, detail::kC0ControlSet);
    return out;
}

// Encodes with the query set; it never fails.
zuva::Result<std::string> canonicalize_search(std::string_view value) {
    std::string out;
    detail::append_encoded(out, value, detail::kQuerySet);
    return out;
}

// Encodes with the fragment set; it never fails.
zuva::Result<std::string> canonicalize_hash(std::string_view value) {
    std::string out;
    detail::append_encoded(out, value, detail::kFragmentSet);
    return out;
}

// ---- Pattern parser ----------------------------------------------------------------------------

class PatternParser {
  public:
    // Turns one component's strict token stream into parts. Fixed text gathers in pending_ until a
    // group or the end flushes it through the callback, so neighbouring literal characters become
    // a single fixed part.
    PatternParser(std::vector<Token> tokens, Options options, Callback callback)
        : tokens_(std::move(tokens)), options_(options), callback_(callback) {}

    zuva::Result<std::vector<Part>> parse();

  private:
    // Depends on the single trailing kEnd token: no lookup type matches it except kEnd itself, so
    // a consuming run stops there and index_ stays within tokens_ inside an iteration of parse().
    const Token* try_consume(TokenType type) {
        if (tokens_[index_].type != type)
            return nullptr;
        return &tokens_[index_++];
    }
    const Token* try_consume_modifier() {
        if (const Token* t = try_consume(TokenType::kOtherModifier))
            return t;
        return try_consume(TokenType::kAsterisk);
    }
    // A "*" counts as a full wildcard only when no name came first. After a name it is left in
    // place, to be read as that name's modifier: ":x*" is a segment wildcard repeated zero or more
    // times.
    const Token* try_consume_regexp_or_wildcard(const Token* name) {
        const Token* t = try_consume(TokenType::kRegexp);
        if (name == nullptr && t == nullptr)
            t = try_consume(TokenType::kAsterisk);
        return t;
    }
    // Collects a run of plain and escaped characters, used for the prefix and suffix inside
    // "{...}". Escaped characters contribute only their value, so "\:" adds ":".
    std::u32string consume_text() {
        std::u32string text;
        while (true) {
            const Token* t = try_consume(TokenType::kChar);
            if (t == nullptr)
                t = try_consume(TokenType::kEscapedChar);
            if (t == nullptr)
                return text;
            text += t->value;
        }
    }
    zuva::Status flush_pending();
    zuva::Status add_part(std::u32string prefix, const Token* name, const Token* regexp_or_wildcard,
                          std::u32string suffix, const Token* modifier);

    std::vector<Token> tokens_;
    Options options_;
    Callback callback_;
    // Output parts in pattern order; parse() moves them out when it finishes.
    std::vector<Part> parts_;
    // Fixed text not yet encoded, kept in code points until flush_pending runs.
    std::u32string pending_;
    std::size_t index_ = 0;
    // Counter for unnamed groups, whose names are "0", "1" and so on in order of appearance.
    unsigned next_numeric_name_ = 0;
    // Counts the non-fixed parts, checked against kMaxGroups.
    std::size_t group_count_ = 0;
};

// Encodes the gathered text through the component's callback and appends it as a single unmodified
// fixed part; nothing is added when pending_ is empty.
zuva::Status PatternParser::flush_pending() {
    if (pending_.empty())
        return {};
    auto encoded = callback_(text::to_utf8(pending_));
    ZUVA_TRY(encoded);
    pending_.clear();
    Part part;
    part.type = PartType::kFixedText;
    part.value = std::move(encoded).value();
    parts_.push_back(std::move(part));
    return {};
}

zuva::Status PatternParser::add_part(std::u32string prefix, const Token* name,
                                     const Token* regexp_or_wildcard, std::u32string suffix,
                                     const Token* modifier_token) {
    // The modifier token holds exactly one code point: "?" gives kOptional, "*" gives kZeroOrMore,
    // and anything else, which can only be "+", gives kOneOrMore.
    Modifier modifier = Modifier::kNone;
    if (modifier_token != nullptr) {
        const char32_t m = modifier_token->value.front();
        modifier = m == '?' ? Modifier::kOptional : m == '*' ? Modifier::kZeroOrMore : Modifier::kOneOrMore;
    }
    // Plain text in braces, such as "{abc}", adds nothing of its own and merges into the
    // surrounding fixed text.
    if (name == nullptr && regexp_or_wildcard == nullptr && modifier == Modifier::kNone) {
        pending_ += prefix;
        return {};
    }
    // Flushed first so that earlier text comes before this part in parts_.
    if (auto s = flush_pending(); !s.ok())
        return s;
    // Braced text with a modifier, such as "{abc}?", becomes a fixed part carrying that modifier.
    // An empty "{}?" adds nothing.
    if (name == nullptr && regexp_or_wildcard == nullptr) {
        if (prefix.empty())
            return {};
        auto encoded = callback_(text::to_utf8(prefix));
        ZUVA_TRY(encoded);
        Part part;
        part.type = PartType::kFixedText;
        part.value = std::move(encoded).value();
        part.modifier = modifier;
        parts_.push_back(std::move(part));
        return {};
    }
    Part part;
    part.modifier = modifier;
    // With no regexp or "*", the group is a name only, as in ":id", and matches a single segment.
    if (regexp_or_wildcard == nullptr) {
        part.type = PartType::kSegmentWildcard;
    } else if (regexp_or_wildcard->type == TokenType::kAsterisk) {
        part.type = PartType::kFullWildcard;
    } else {
        const std::string regexp = text::to_utf8(regexp_or_wildcard->value);
        // Builds the segment wildcard in pattern syntax, "[^\/]+?" for pathnames and "[^]+?"
        // without a delimiter. A regexp equal to it, or to ".*", is stored as the wildcard it
        // spells, so the strings generate_pattern_string writes are read back as the same part
        // types.
        std::string segment = "[^";
        if (options_.delimiter != 0) {
            segment += '\\';
            segment += options_.delimiter;
        }
        segment += "]+?";
        if (regexp == segment) {
            part.type = PartType::kSegmentWildcard;
        } else if (regexp == ".*") {
            part.type = PartType::kFullWildcard;
        } else {
            // Only here does a part become kRegexp, and compile() refuses any component that
            // contains one.
            part.type = PartType::kRegexp;
            part.value = regexp;
        }
    }
    if (name != nullptr) {
        part.name = text::to_utf8(name->value);
    } else {
        // Unnamed groups always get names that start with a digit, which ":name" tokens can never
        // do. generate_pattern_string relies on this to tell the two apart.
        part.name = std::to_string(next_numeric_name_++);
    }
    // Bounded before the names are compared, which costs the square of the groups.
    if (++group_count_ > kMaxGroups)
        return Error("pattern has more than " + std::to_string(kMaxGroups) + " groups in one component");
    // Only group parts are compared, so "/:id/:id" fails, while fixed text that reads "id" does
    // not count.
    for (const Part& p : parts_) {
        if (p.type != PartType::kFixedText && p.name == part.name)
            return Error("duplicate group name in pattern");
    }
    // The prefix and suffix are canonicalized on their own, with the same callback as the fixed
    // text.
    auto encoded_prefix = callback_(text::to_utf8(prefix));
    ZUVA_TRY(encoded_prefix);
    auto encoded_suffix = callback_(text::to_utf8(suffix));
    ZUVA_TRY(encoded_suffix);
    part.prefix = std::move(encoded_prefix).value();
    part.suffix = std::move(encoded_suffix).value();
    parts_.push_back(std::move(part));
    return {};
}

// Each pass reads an optional character, a name and a regexp or wildcard. Failing that, it reads
// fixed text, then a braced group, and finally it must reach kEnd, after which index_ equals
// tokens_.size() and the loop ends.
zuva::Result<std::vector<Part>> PatternParser::parse() {
    const Error invalid("invalid pattern");
    while (index_ < tokens_.size()) {
        const Token* char_token = try_consume(TokenType::kChar);
        const Token* name = try_consume(TokenType::kName);
        const Token* regexp_or_wildcard = try_consume_regexp_or_wildcard(name);
        if (name != nullptr || regexp_or_wildcard != nullptr) {
            std::u32string prefix = char_token != nullptr ? char_token->value : std::u32string();
            // A character before a group becomes its prefix only if it is the options' prefix
            // character. In "a:id" the "a" goes to pending_ and turns into fixed text ahead of a
            // group with no prefix.
            if (!prefix.empty() && (options_.prefix == 0 ||
                                    prefix != std::u32string(1, static_cast<char32_t>(options_.prefix)))) {
                pending_ += prefix;
                prefix.clear();
            }
            // Emits that character as fixed text before the group is added. The flush inside
            // add_part then finds pending_ empty and does nothing.
            ZUVA_TRY(flush_pending());
            const Token* modifier = try_consume_modifier();
            ZUVA_TRY(add_part(std::move(prefix), name, regexp_or_wildcard, {}, modifier));
            continue;
        }
        // Escaped characters are checked only after the group test, so they never become a prefix:
        // "\/:id" in a pathname gives a fixed "/" followed by a group with no prefix.
        const Token* fixed = char_token;
        if (fixed == nullptr)
            fixed = try_consume(TokenType::kEscapedChar);
        if (fixed != nullptr) {
            pending_ += fixed->value;
            continue;
        }
        if (try_consume(TokenType::kOpen) != nullptr) {
            // Inside braces: optional text, then an optional name, then an optional regexp or
            // wildcard, then optional text. Any other token, such as a nested "{" or a modifier,
            // makes the "}" check fail.
            std::u32string prefix = consume_text();
            const Token* group_name = try_consume(TokenType::kName);
            const Token* group_regexp = try_consume_regexp_or_wildcard(group_name);
            std::u32string suffix = consume_text();
            if (try_consume(TokenType::kClose) == nullptr)
                return invalid;
            const Token* modifier = try_consume_modifier();
            if (auto s = add_part(std::move(prefix), group_name, group_regexp, std::move(suffix), modifier);
                !s.ok()) {
                return std::move(s).error();
            }
            continue;
        }
        // Nothing above matched, so this must be the end. A stray "}" fails here, and so does a
        // leading "+" or a "+" after plain text, as in "a+".
        ZUVA_TRY(flush_pending());
        if (try_consume(TokenType::kEnd) == nullptr)
            return invalid;
    }
    return std::move(parts_);
}

// ---- Pattern strings ---------------------------------------------------------------------------

void escape_pattern_string(std::string_view text, std::string& out) {
    for (char c : text) {
        if (std::string_view("+*?:{}()\\").find(c) != std::string_view::npos)
            out.push_back('\\');
        out.push_back(c);
    }
}

const char* modifier_text(Modifier m) {
    switch (m) {
        case Modifier::kOptional:
            return "?";
        case Modifier::kZeroOrMore:
            return "*";
        case Modifier::kOneOrMore:
            return "+";
        default:
            return "";
    }
}

// Tests the first code point of text with the non-first name rules, to tell whether text written
// after a ":name" would be read as part of the name.
bool first_is_name_code_point(std::string_view text) {
    if (text.empty())
        return false;
    return is_name_code_point(text::decode_utf8_unit(text, 0).scalar, false);
}

// Writes a normalized pattern string that parses back to the same parts, adding braces and escapes
// only where plain text would be tokenized or grouped differently.
std::string generate_pattern_string(const std::vector<Part>& parts, Options options) {
    std::string result;
    // Written in pattern syntax, not RE2 syntax: add_part compares a regexp token with the same
    // text and reads it back as a segment wildcard.
    const std::string segment_regexp =
        options.delimiter != 0 ? std::string("[^\\") + options.delimiter + "]+?" : "[^]+?";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Part& part = parts[i];
        const Part* previous = i > 0 ? &parts[i - 1] : nullptr;
        const Part* next = i + 1 < parts.size() ? &parts[i + 1] : nullptr;
        if (part.type == PartType::kFixedText) {
            if (part.modifier == Modifier::kNone) {
                escape_pattern_string(part.value, result);
            } else {
                result += '{';
                escape_pattern_string(part.value, result);
                result += '}';
                result += modifier_text(part.modifier);
            }
            continue;
        }
        // Names that start with a digit were assigned by the parser, so they are omitted from the
        // output and the group is written bare.
        const bool custom_name = !detail::is_ascii_digit(part.name.front());
        const std::string prefix_code_point =
            options.prefix != 0 ? std::string(1, options.prefix) : std::string();
        // A suffix, or a prefix other than the options' prefix character, can only be written
        // inside braces: a pathname part with prefix "-" comes out as "{-:id}", one with prefix
        // "/" as "/:id".
        bool needs_grouping =
            !part.suffix.empty() || (!part.prefix.empty() && part.prefix != prefix_code_point);
        // A bare ":name" would take in what follows: before fixed text "b", ":a" would read as
        // ":ab", and before an unnamed "*" the star would become its modifier. So it is written as
        // "{:a}".
        if (!needs_grouping && custom_name && part.type == PartType::kSegmentWildcard &&
            part.modifier == Modifier::kNone && next != nullptr && next->prefix.empty() &&
            next->suffix.empty()) {
            if (next->type == PartType::kFixedText) {
                needs_grouping = first_is_name_code_point(next->value);
            } else {
                needs_grouping = detail::is_ascii_digit(next->name.front());
            }
        }
        // A prefixless group right after fixed text that ends in the prefix character would take
        // that character as its prefix on reparse, so a fixed "/" followed by a group without a
        // prefix comes out as "/{:id}".
        if (!needs_grouping && part.prefix.empty() && previous != nullptr &&
            previous->type == PartType::kFixedText && !previous->value.empty() && options.prefix != 0 &&
            previous->value.back() == options.prefix) {
            needs_grouping = true;
        }
        if (needs_grouping)
            result += '{';
        escape_pattern_string(part.prefix, result);
        if (custom_name) {
            result += ':';
            result += part.name;
        }
        if (part.type == PartType::kRegexp) {
            result += '(' + part.value + ')';
        } else if (part.type == PartType::kSegmentWildcard && !custom_name) {
            result += '(' + segment_regexp + ')';
        } else if (part.type == PartType::kFullWildcard) {
            // A bare "*" is written only where it cannot be read as the previous group's modifier.
            // Otherwise, and for every named full wildcard, "(.*)" is written, as in ":rest(.*)".
            if (!custom_name &&
                (previous == nullptr || previous->type == PartType::kFixedText ||
                 previous->modifier != Modifier::kNone || needs_grouping || !part.prefix.empty())) {
                result += '*';
            } else {
                result += "(.*)";
            }
        }
        // Escapes the suffix's first character, as in "{:a\b}", because escape_pattern_string
        // leaves letters alone and the tokenizer would otherwise continue the name into the
        // suffix.
        if (part.type == PartType::kSegmentWildcard && custom_name && !part.suffix.empty() &&
            first_is_name_code_point(part.suffix)) {
            result += '\\';
        }
        escape_pattern_string(part.suffix, result);
        if (needs_grouping)
            result += '}';
        result += modifier_text(part.modifier);
    }
    return result;
}

// ---- Regular expression ------------------------------------------------------------------------

// ".", in the standard's expressions (flag "u", no "s"), is any code point but a line terminator.
constexpr std::string_view kAnyButLineTerminator = "[^\\n\\r\\x{2028}\\x{2029}]";

// RE2::QuoteMeta backslash-escapes every ASCII character other than letters, digits and "_", so
// fixed text matches literally; "/" becomes "\/" and "." becomes "\.".
std::string quote(std::string_view text) {
    return re2::RE2::QuoteMeta(re2::StringPiece(text.data(), text.size()));
}

std::string segment_wildcard_regexp(char delimiter) {
    // "[^]" (no delimiter) is any code point, line terminators too.
    if (delimiter == 0)
        return "(?s:.)+?";
    // For pathnames this yields "[^\/]+?" and for hostnames "[^\.]+?": one or more code points up
    // to the next delimiter, matched lazily.
    return "[^" + quote(std::string_view(&delimiter, 1)) + "]+?";
}

// The standard's "generate a regular expression and name list", written in RE2's syntax. Every
// non-fixed part opens exactly one capturing group, in part order.
std::string generate_regexp(const std::vector<Part>& parts, Options options) {
    // The expression is anchored at both ends, so a component must match in full. For a pathname
    // "/:id" the result is "^(?:\/([^\/]+?))$".
    std::string result = "^";
    for (const Part& part : parts) {
        const char* modifier = modifier_text(part.modifier);
        if (part.type == PartType::kFixedText) {
            if (part.modifier == Modifier::kNone) {
                result += quote(part.value);
            } else {
                // Fixed text with a modifier is wrapped in a non-capturing group, so the modifier
                // applies to all of it and no capture is added.
                result += "(?:" + quote(part.value) + ")" + modifier;
            }
            continue;
        }
        std::string value;
        switch (part.type) {
            case PartType::kSegmentWildcard:
                value = segment_wildcard_regexp(options.delimiter);
                break;
            case PartType::kFullWildcard:
                value = std::string(kAnyButLineTerminator) + "*";
                break;
            default:
                value = part.value;
                break;
        }
        if (part.prefix.empty() && part.suffix.empty()) {
            if (part.modifier == Modifier::kNone) {
                result += "(" + value + ")";
            } else if (part.modifier == Modifier::kOptional) {
                // An iteration of "?" that matches nothing fails in the standard's engine, so "(.*)?"
                // leaves its group without a value where RE2 would give "". "(.+)?" has both the
                // standard's matches and its groups.
                if (part.type == PartType::kFullWildcard)
                    value = std::string(kAnyButLineTerminator) + "+";
                result += "(" + value + ")?";
            } else {
                // A repeated part without a prefix or suffix captures the whole run as one group.
                // In a default-options component ":x+" gives "((?:(?s:.)+?)+)".
                result += "((?:" + value + ")" + modifier + ")";
            }
            continue;
        }
        const std::string prefix = quote(part.prefix);
        const std::string suffix = quote(part.suffix);
        // A single occurrence, optional or not, captures only the value between its quoted prefix
        // and suffix; the modifier follows the non-capturing wrapper.
        if (part.modifier == Modifier::kNone || part.modifier == Modifier::kOptional) {
            result += "(?:" + prefix + "(" + value + ")" + suffix + ")" + modifier;
            continue;
        }
        // A repeated part captures from its first value to its last, with the inner separators
        // between them, while the first prefix and the last suffix stay outside. A pathname "/:p+"
        // matching "/a/b" captures "a/b".
        result += "(?:" + prefix + "((?:" + value + ")(?:" + suffix + prefix + "(?:" + value + "))*)" +
                  suffix + ")";
        if (part.modifier == Modifier::kZeroOrMore)
            result += "?";
    }
    result += "$";
    return result;
}

// "*" alone: any text without a line terminator. Only ASCII is decided here; the rest goes to RE2,
// which also refuses text that is not UTF-8.
std::optional<bool> ascii_matches_anything(std::string_view input) {
    // ASCII text is decided here without RE2: any "\n" or "\r" fails. The first non-ASCII byte
    // returns nullopt, which leaves the decision to the caller.
    for (char c : input) {
        if (c == '\n' || c == '\r')
            return false;
        if (static_cast<unsigned char>(c) >= 0x80)
            return std::nullopt;
    }
    return true;
}

bool is_special_scheme(std::string_view s) {
    return s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp" || s == "file";
}

// Recognizes the pattern text of an IPv6 hostname: "[" first, or "[" right after "{" or a
// backslash. Anything shorter than two characters does not count.
bool hostname_is_ipv6(std::string_view h) {
    if (h.size() < 2)
        return false;
    return h[0] == '[' || ((h[0] == '{' || h[0] == '\\') && h[1] == '[');
}

}  // namespace

class Compiler {
  public:
    // Tokenizes strictly, parses the parts, derives the pattern and regexp strings, and compiles
    // the regexp with error logging off, so failures show only through ok(). It then records a
    // shape that lets match_without_groups avoid RE2.
    static zuva::Result<ComponentPattern> compile(std::string_view input, Options options,
                                                  Callback callback) {
        auto tokens = tokenize(text::to_u32string(input), Policy::kStrict);
        ZUVA_TRY(tokens);
        PatternParser parser(std::move(tokens).value(), options, callback);
        auto parts = parser.parse();
        ZUVA_TRY(parts);
        ComponentPattern component;
        component.parts_ = std::move(parts).value();
        component.pattern_string_ = generate_pattern_string(component.parts_, options);
        component.regexp_string_ = generate_regexp(component.parts_, options);
        re2::RE2::Options re_options;
        re_options.set_log_errors(false);
        auto regexp = std::make_shared<const re2::RE2>(component.regexp_string_, re_options);
        if (!regexp->ok())
            return Error("pattern too complex or not a valid regular expression");
        component.regexp_ = std::move(regexp);
        const auto& p = component.parts_;
        // kAnything holds only for the bare wildcard "*", with no modifier, prefix or suffix.
        if (p.size() == 1 && p[0].type == PartType::kFullWildcard && p[0].modifier == Modifier::kNone &&
            p[0].prefix.empty() && p[0].suffix.empty()) {
            component.shape_ = ComponentPattern::Shape::kAnything;
        } else if (std::all_of(p.begin(), p.end(), [](const Part& part) {
                       return part.type == PartType::kFixedText && part.modifier == Modifier::kNone;
                   })) {
            component.shape_ = ComponentPattern::Shape::kExactly;
            for (const Part& part : p) component.exact_ += part.value;
        }
        return component;
    }
};

// compile() uses this to refuse components that contain custom regular expressions.
bool ComponentPattern::has_regexp_groups() const noexcept {
    return std::any_of(parts_.begin(), parts_.end(),
                       [](const Part& p) { return p.type == PartType::kRegexp; });
}

// Exact shapes compare strings directly. The anything shape settles ASCII input itself, and
// everything else falls through to a full RE2 match; without a compiled regexp nothing matches.
bool ComponentPattern::match_without_groups(std::string_view input) const {
    switch (shape_) {
        case Shape::kExactly:
            return input == exact_;
        case Shape::kAnything:
            if (auto ascii = ascii_matches_anything(input))
                return *ascii;
            break;
        case Shape::kRegexp:
            break;
    }
    return regexp_ != nullptr && re2::RE2::FullMatch(re2::StringPiece(input.data(), input.size()), *regexp_);
}

// With a groups vector, RE2 is always run, even for the fast-path shapes, so that captures can be
// reported.
bool ComponentPattern::match(std::string_view input,
                             std::vector<std::pair<std::string, std::optional<std::string>>>* groups) const {
    if (groups == nullptr)
        return match_without_groups(input);
    if (regexp_ == nullptr)
        return false;
    // A group without a value comes back as a null piece, so the text must never be one itself.
    if (input.data() == nullptr)
        input = std::string_view("", 0);
    const auto count = static_cast<std::size_t>(regexp_->NumberOfCapturingGroups());
    // Slot 0 receives the whole match, so group N of the expression is pieces[N].
    std::vector<re2::StringPiece> pieces(count + 1);
    if (!regexp_->Match(re2::StringPiece(input.data(), input.size()), 0, input.size(), re2::RE2::ANCHOR_BOTH,
                        pieces.data(), static_cast<int>(pieces.size()))) {
        return false;
    }
    // Cleared only after a successful match; on failure the caller's vector keeps whatever it held
    // before.
    groups->clear();
    std::size_t group = 1;
    // Pairs the captures with the non-fixed parts in order, which relies on generate_regexp
    // opening one capturing group per non-fixed part, in part order.
    for (const Part& part : parts_) {
        if (part.type == PartType::kFixedText)
            continue;
        // Stops early if RE2 reports fewer capturing groups than there are non-fixed parts.
        if (group >= pieces.size())
            break;
        const re2::StringPiece& piece = pieces[group++];
        if (piece.data() != nullptr) {
            groups->emplace_back(part.name, std::string(piece.data(), piece.size()));
        } else {
            groups->emplace_back(part.name, std::nullopt);
        }
    }
    return true;
}

std::optional<std::array<ComponentResult, kComponentCount>> UrlPattern::exec(const ParsedUrl& url) const {
    // Values are listed in the order of the Component indices that components_ uses, and an absent
    // query or fragment is matched as "".
    const std::array<std::string, kComponentCount> values = {std::string(url.scheme()),
                                                             std::string(url.username()),
                                                             std::string(url.password()),
                                                             url.hostname(),
                                                             url.port_text(),
                                                             url.pathname(),
                                                             std::string(url.query().value_or("")),
                                                             std::string(url.fragment().value_or(""))};
    std::array<ComponentResult, kComponentCount> result;
    for (std::size_t c = 0; c < kComponentCount; ++c) {
        // Returns at the first component that fails. Each input value is stored only once its
        // component has matched.
        if (!components_[c].match(values[c], &result[c].groups))
            return std::nullopt;
        result[c].input = values[c];
    }
    return result;
}

std::optional<std::array<ComponentResult, kComponentCount>> UrlPattern::exec(std::string_view url) const {
    // An unparseable URL gives nullopt, just as a URL that does not match would.
    auto parsed = parse_url(url);
    if (!parsed.ok())
        return std::nullopt;
    return exec(parsed.value());
}

bool UrlPattern::test(const ParsedUrl& url) const {
    // Uses views instead of copies and asks for no groups, so the fast-path shapes apply. The port
    // slot stays empty here and is matched against port_text() below.
    const std::array<std::string_view, kComponentCount> values = {
        url.scheme(), url.username(),  url.password(),           url.host_view(),
        {},           url.path_view(), url.query().value_or(""), url.fragment().value_or("")};
    for (std::size_t c = 0; c < kComponentCount; ++c) {
        if (c == static_cast<std::size_t>(Component::kPort)) {
            if (!components_[c].match(url.port_text()))
                return false;
        } else if (!components_[c].match(values[c])) {
            return false;
        }
    }
    return true;
}

// ---- Constructor string parser -----------------------------------------------------------------

namespace {

// The order of these states matters: change_state compares them with "<=" to tell which components
// were skipped.
enum class CState : std::uint8_t {
    kInit,
    kProtocol,
    kAuthority,
    kUsername,
    kPassword,
    kHostname,
    kPort,
    kPathname,
    kSearch,
    kHash,
    kDone
};

// Walks the lenient token stream of a constructor string and cuts the original text into
// per-component substrings, stored in result_. Components the walk never reaches stay unset and
// compile() later fills them with "*".
class ConstructorParser {
  public:
    explicit ConstructorParser(std::u32string input) : input_(std::move(input)) {}

    zuva::Result<Init> parse();

  private:
    // An index past the end falls back to the final kEnd token, so lookahead such as index_ + 2
    // cannot run off the vector.
    const Token& safe_token(std::size_t i) const { return i < tokens_.size() ? tokens_[i] : tokens_.back(); }
    // True for a single code point written as a plain, escaped or invalid character, so "\:" also
    // counts as a ":" separator.
    bool is_non_special_char(std::size_t i, char32_t value) const {
        const Token& t = safe_token(i);
        if (t.value.size() != 1 || t.value[0] != value)
            return false;
        return t.type == TokenType::kChar || t.type == TokenType::kEscapedChar ||
               t.type == TokenType::kInvalidChar;
    }
    bool is_protocol_suffix() const { return is_non_special_char(index_, ':'); }
    bool next_is_authority_slashes() const {
        return is_non_special_char(index_ + 1, '/') && is_non_special_char(index_ + 2, '/');
    }
    bool is_identity_terminator() const { return is_non_special_char(index_, '@'); }
    bool is_password_prefix() const { return is_non_special_char(index_, ':'); }
    bool is_port_prefix() const { return is_non_special_char(index_, ':'); }
    bool is_pathname_start() const { return is_non_special_char(index_, '/'); }
    bool is_search_prefix() const {
        if (is_non_special_char(index_, '?'))
            return true;
        const Token& t = safe_token(index_);
        if (t.value.size() != 1 || t.value[0] != '?')
            return false;
        if (index_ == 0)
            return true;
        const TokenType previous = safe_token(index_ - 1).type;
        return !(previous == TokenType::kName || previous == TokenType::kRegexp ||
                 previous == TokenType::kClose || previous == TokenType::kAsterisk);
    }
    bool is_hash_prefix() const { return is_non_special_char(index_, '#'); }
    bool is_group_open() const { return tokens_[index_].type == TokenType::kOpen; }
    bool is_group_close() const { return tokens_[index_].type == TokenType::kClose; }
    bool is_ipv6_open() const { return is_non_special_char(index_, '['); }
    bool is_ipv6_close() const { return is_non_special_char(index_, ']'); }

    // Takes the original text from the start token to the current token, so escapes, groups and
    // regexps pass through unchanged to the pattern compiler.
    std::string component_string() const {
        const std::size_t begin = safe_token(component_start_).index;
        const std::size_t end = tokens_[index_].index;
        return text::to_utf8(std::u32string_view(input_).substr(begin, end - begin));
    }
    std::optional<std::string>& field(Component c) { return result_[static_cast<std::size_t>(c)]; }

    // Goes back to the start of the current component. increment_ is set to 0 so that the main
    // loop reads the token at component_start_ again instead of stepping past it.
    void rewind() {
        index_ = component_start_;
        increment_ = 0;
    }
    void rewind_and_set(CState s) {
        rewind();
        state_ = s;
    }
    void change_state(CState next, std::size_t skip);
    zuva::Status compute_protocol_matches_special_scheme();

    std::u32string input_;
    std::vector<Token> tokens_;
    Init result_;
    std::size_t component_start_ = 0;
    std::size_t index_ = 0;
    std::size_t increment_ = 1;
    std::size_t group_depth_ = 0;
    std::size_t ipv6_depth_ = 0;
    bool protocol_special_ = false;
    CState state_ = CState::kInit;
};

std::optional<Component> component_of(CState s) {
    switch (s) {
        case CState::kProtocol:
            return Component::kProtocol;
        case CState::kUsername:
            return Component::kUsername;
        case CState::kPassword:
            return Component::kPassword;
        case CState::kHostname:
            return Component::kHostname;
        case CState::kPort:
            return Component::kPort;
        case CState::kPathname:
            return Component::kPathname;
        case CState::kSearch:
            return Component::kSearch;
        case CState::kHash:
            return Component::kHash;
        default:
            return std::nullopt;
    }
}

// Saves the text of the component being left. When the next state skips components, it also fills
// the ones that the structure now makes empty, without overwriting any that are already set.
void ConstructorParser::change_state(CState next, std::size_t skip) {
    if (auto c = component_of(state_))
        field(*c) = component_string();
    const auto before = [this](CState limit) { return state_ != CState::kInit && state_ <= limit; };
    if (state_ != CState::kInit && next != CState::kDone) {
        const bool from_authority_part = before(CState::kPassword);
        // Leaving protocol, authority, username or password for the port or anything after it
        // means there is no host text, as in "mailto:x", so the hostname becomes "".
        if (from_authority_part &&
            (next == CState::kPort || next == CState::kPathname || next == CState::kSearch ||
             next == CState::kHash) &&
            !field(Component::kHostname)) {
            field(Component::kHostname) = "";
        }
        if (before(CState::kPort) && (next == CState::kSearch || next == CState::kHash) &&
            !field(Component::kPathname)) {
            field(Component::kPathname) = protocol_special_ ? "/" : "";
        }
        if (before(CState::kPathname) && next == CState::kHash && !field(Component::kSearch)) {
            field(Component::kSearch) = "";
        }
    }
    state_ = next;
    // Skips the separator tokens and starts the new component after them. increment_ is set to 0
    // so that the new component's first token is not skipped.
    index_ += skip;
    component_start_ = index_;
    increment_ = 0;
}

// Compiles the protocol text as a pattern and marks it special if it matches any special scheme,
// so "http{s}?" is special. A compile error ends the whole constructor parse.
zuva::Status ConstructorParser::compute_protocol_matches_special_scheme() {
    auto component = Compiler::compile(component_string(), kDefaultOptions, canonicalize_protocol);
    ZUVA_TRY(component);
    for (const char* scheme : {"http", "https", "ws", "wss", "ftp", "file"}) {
        if (component->match(scheme)) {
            protocol_special_ = true;
            break;
        }
    }
    return {};
}

zuva::Result<Init> ConstructorParser::parse() {
    auto tokens = tokenize(input_, Policy::kLenient);
    ZUVA_TRY(tokens);
    tokens_ = std::move(tokens).value();
    while (index_ < tokens_.size()) {
        // Each pass moves on by one token by default; change_state and rewind set increment_ to 0
        // when the same token must be read again.
        increment_ = 1;
        if (tokens_[index_].type == TokenType::kEnd) {
            // No ":" was found, so the whole string is read again as a pathname, or as a search or
            // hash if it starts with "?" or "#". The walk then reaches kEnd again and stores the
            // text.
            if (state_ == CState::kInit) {
                rewind();
                if (is_hash_prefix()) {
                    change_state(CState::kHash, 1);
                } else if (is_search_prefix()) {
                    change_state(CState::kSearch, 1);
                } else {
                    change_state(CState::kPathname, 0);
                }
                index_ += increment_;
                continue;
            }
            if (state_ == CState::kAuthority) {
                rewind_and_set(CState::kHostname);
                index_ += increment_;
                continue;
            }
            change_state(CState::kDone, 0);
            break;
        }
        // Inside "{...}" only the closing brace is acted on, so separators inside a group, as in
        // "{/a}?", do not split components. Regexps need no such care because each one is a single
        // token.
        if (group_depth_ > 0) {
            if (is_group_close()) {
                --group_depth_;
            } else {
                index_ += increment_;
                continue;
            }
        }
        if (is_group_open()) {
            ++group_depth_;
            index_ += increment_;
            continue;
        }
        switch (state_) {
            case CState::kInit:
                // The first plain ":" means the input begins with a protocol, so the walk starts
                // over in kProtocol.
                if (is_protocol_suffix())
                    rewind_and_set(CState::kProtocol);
                break;
            case CState::kProtocol:
                if (is_protocol_suffix()) {
                    ZUVA_TRY(compute_protocol_matches_special_scheme());
                    CState next = CState::kPathname;
                    std::size_t skip = 1;
                    // "//" after the ":" begins an authority, and all three tokens are skipped. A
                    // special protocol without slashes, as in "https:example.com", still reads an
                    // authority, skipping only the ":". Any other protocol, as in "data:text",
                    // goes on to the pathname.
                    if (next_is_authority_slashes()) {
                        next = CState::kAuthority;
                        skip = 3;
                    } else if (protocol_special_) {
                        next = CState::kAuthority;
                    }
                    change_state(next, skip);
                }
                break;
            case CState::kAuthority:
                // An "@" means there is identity text first, so the authority is read again as a
                // username. A "/", "?" or "#" found first means there is none, so it is read again
                // as a hostname.
                if (is_identity_terminator()) {
                    rewind_and_set(CState::kUsername);
                } else if (is_pathname_start() || is_search_prefix() || is_hash_prefix()) {
                    rewind_and_set(CState::kHostname);
                }
                break;
            case CState::kUsername:
                if (is_password_prefix()) {
                    change_state(CState::kPassword, 1);
                } else if (is_identity_terminator()) {
                    change_state(CState::kHostname, 1);
                }
                break;
            case CState::kPassword:
                if (is_identity_terminator())
                    change_state(CState::kHostname, 1);
                break;
            case CState::kHostname:
                // Bracket depth keeps the colons of "[::1]" from being taken as a port prefix; an
                // unmatched "]" never drives the depth below zero.
                if (is_ipv6_open()) {
                    ++ipv6_depth_;
                } else if (is_ipv6_close()) {
                    if (ipv6_depth_ > 0)
                        --ipv6_depth_;
                } else if (is_port_prefix() && ipv6_depth_ == 0) {
                    change_state(CState::kPort, 1);
                } else if (is_pathname_start()) {
                    // Skips nothing, so the "/" stays part of the pathname.
                    change_state(CState::kPathname, 0);
                } else if (is_search_prefix()) {
                    change_state(CState::kSearch, 1);
                } else if (is_hash_prefix()) {
                    change_state(CState::kHash, 1);
                }
                break;
            case CState::kPort:
                if (is_pathname_start()) {
                    change_state(CState::kPathname, 0);
                } else if (is_search_prefix()) {
                    change_state(CState::kSearch, 1);
                } else if (is_hash_prefix()) {
                    change_state(CState::kHash, 1);
                }
                break;
            case CState::kPathname:
                if (is_search_prefix()) {
                    change_state(CState::kSearch, 1);
                } else if (is_hash_prefix()) {
                    change_state(CState::kHash, 1);
                }
                break;
            case CState::kSearch:
                if (is_hash_prefix())
                    change_state(CState::kHash, 1);
                break;
            case CState::kHash:
            case CState::kDone:
                break;
        }
        index_ += increment_;
    }
    // A pattern that gives a host but no port matches only an empty port, rather than any port.
    if (field(Component::kHostname) && !field(Component::kPort))
        field(Component::kPort) = "";
    return result_;
}

}  // namespace

zuva::Result<Init> parse_constructor_string(std::string_view input) {
    ConstructorParser parser(text::to_u32string(input));
    auto init = parser.parse();
    if (!init.ok())
        return init;
    // A relative pattern needs a base URL, which this toolkit does not take.
    if (!init.value()[static_cast<std::size_t>(Component::kProtocol)])
        return Error("pattern has no scheme");
    return init;
}

zuva::Result<UrlPattern> compile(Init init) {
    // Takes references so that the edits below change the init's own values.
    auto& protocol = init[static_cast<std::size_t>(Component::kProtocol)];
    auto& port = init[static_cast<std::size_t>(Component::kPort)];
    auto& search = init[static_cast<std::size_t>(Component::kSearch)];
    auto& hash = init[static_cast<std::size_t>(Component::kHash)];
    // Process the init as type "pattern": only the separators are stripped.
    if (protocol && !protocol->empty() && protocol->back() == ':')
        protocol->pop_back();
    if (search && !search->empty() && search->front() == '?')
        search->erase(0, 1);
    if (hash && !hash->empty() && hash->front() == '#')
        hash->erase(0, 1);
    // Every component still unset after this loop becomes "*", so the dereferences below always
    // find a value.
    for (auto& value : init) {
        if (!value)
            value = "*";
    }
    // For a special scheme, a port equal to its default port is cleared: protocol "https" with
    // port "443" gives an empty port.
    if (is_special_scheme(*protocol) && *port == std::to_string(default_port(*protocol)))
        port = "";

    UrlPattern pattern;
    // Compiles one component with its options and callback, refuses custom regular expressions,
    // and stores the result in the pattern.
    auto set = [&](Component c, Options options, Callback callback) -> zuva::Status {
        auto compiled = Compiler::compile(*init[static_cast<std::size_t>(c)], options, callback);
        ZUVA_TRY(compiled);
        if (compiled->has_regexp_groups())
            return Error("custom regular expressions are not supported in patterns");
        pattern.components_[static_cast<std::size_t>(c)] = std::move(compiled).value();
        return {};
    };
    // The choice between the two hostname canonicalizers depends on the raw pattern text, before
    // it is tokenized.
    const std::string& hostname = *init[static_cast<std::size_t>(Component::kHostname)];
    // Stops at the first failing component. The protocol is compiled before the pathname because
    // the pathname's options depend on it.
    zuva::Status status = set(Component::kProtocol, kDefaultOptions, canonicalize_protocol);
    if (status.ok())
        status = set(Component::kUsername, kDefaultOptions, canonicalize_userinfo);
    if (status.ok())
        status = set(Component::kPassword, kDefaultOptions, canonicalize_userinfo);
    if (status.ok()) {
        status = set(Component::kHostname, kHostnameOptions,
                     hostname_is_ipv6(hostname) ? canonicalize_ipv6_hostname : canonicalize_hostname);
    }
    if (status.ok())
        status = set(Component::kPort, kDefaultOptions, canonicalize_port);
    if (status.ok()) {
        // The pathname is treated as special if the compiled protocol pattern matches any special
        // scheme, so a protocol of "*" gives "/" path options and the path canonicalizer.
        bool special = false;
        for (const char* scheme : {"http", "https", "ws", "wss", "ftp", "file"}) {
            special = special || pattern.component(Component::kProtocol).match(scheme);
        }
        status = special ? set(Component::kPathname, kPathnameOptions, canonicalize_pathname)
                         : set(Component::kPathname, kDefaultOptions, canonicalize_opaque_pathname);
    }
    if (status.ok())
        status = set(Component::kSearch, kDefaultOptions, canonicalize_search);
    if (status.ok())
        status = set(Component::kHash, kDefaultOptions, canonicalize_hash);
    ZUVA_TRY(status);
    return pattern;
}

}  // namespace zuva::url::pattern
