/*
 * Parses a version text from the right. The build part after the first "+" is cut off first, then
 * the pre-release part after the first "-" of what remains. Both are checked as dot-separated
 * identifiers, and the rest must be exactly three dot-separated numbers. Each step stops at the
 * first error it meets, so a failed parse yields no partly filled Version.
 */
#include <limits>

#include "platform/semver/version.hpp"

namespace zuva::semver {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Returns true for empty text as well, so callers that need a non-empty number check for emptiness
// themselves.
bool all_digits(std::string_view text) {
    for (char c : text) {
        if (!is_digit(c))
            return false;
    }
    return true;
}

// <numeric identifier> ::= "0" | <positive digit> <digits>, within 64 bits.
Result<std::uint64_t> parse_number(std::string_view text, std::string_view what) {
    if (text.empty() || !all_digits(text)) {
        return make_error("invalid " + std::string(what) + " number \"" + std::string(text) + "\"");
    }
    // A lone "0" passes, while "00" and "01" fail here. The digit check runs first, so "0x" gets
    // the invalid-number message instead.
    if (text.size() > 1 && text[0] == '0') {
        return make_error(std::string(what) + " number \"" + std::string(text) + "\" has a leading zero");
    }
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (char c : text) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // This is the test value * 10 + digit > max, rearranged so that nothing overflows. With
        // max 18446744073709551615 and value 1844674407370955161, digit 5 gives (max - 5) / 10 =
        // 1844674407370955161, which is not greater, so the value becomes max. Digit 6 gives
        // 1844674407370955160 and fails.
        if (value > (max - digit) / 10) {
            return make_error(std::string(what) + " number \"" + std::string(text) + "\" is too large");
        }
        value = value * 10 + digit;
    }
    return value;
}

// A dot-separated list of non-empty identifiers of [0-9A-Za-z-]; pre-release identifiers that are
// numeric must not have a leading zero, build identifiers may.
Result<std::vector<std::string>> parse_identifiers(std::string_view text, bool pre_release) {
    const std::string_view what = pre_release ? "pre-release" : "build";
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        // With no dot left, substr takes the rest of the text. An empty text, a leading, trailing
        // or doubled dot therefore each yield an empty identifier and fail.
        const std::size_t dot = text.find('.', start);
        const std::string_view id =
            text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (id.empty())
            return make_error("empty " + std::string(what) + " identifier");
        for (char c : id) {
            if (!is_identifier_char(c)) {
                return make_error("invalid character in " + std::string(what) + " identifier \"" +
                                  std::string(id) + "\"");
            }
        }
        // Only all-digit identifiers are held to this rule, so "0a" always passes and "01" passes
        // in build metadata but fails in a pre-release.
        if (pre_release && id.size() > 1 && id[0] == '0' && all_digits(id)) {
            return make_error("numeric pre-release identifier \"" + std::string(id) +
                              "\" has a leading zero");
        }
        out.emplace_back(id);
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    return out;
}

}  // namespace

Result<Version> parse_version(std::string_view text) {
    Version version;

    // The build part begins at the first "+"; the pre-release part at the first "-" before it
    // (identifiers may themselves hold "-", so only the first one separates).
    std::string_view rest = text;
    // The build part is cut off first so that a "-" inside it is not taken as the start of a
    // pre-release part: "1.0.0+b-1" has no pre-release. A second "+" fails the identifier
    // character check.
    const std::size_t plus = rest.find('+');
    if (plus != std::string_view::npos) {
        auto build = parse_identifiers(rest.substr(plus + 1), false);
        ZUVA_TRY(build);
        version.build = std::move(build).value();
        rest = rest.substr(0, plus);
    }
    const std::size_t dash = rest.find('-');
    if (dash != std::string_view::npos) {
        auto pre = parse_identifiers(rest.substr(dash + 1), true);
        ZUVA_TRY(pre);
        version.pre = std::move(pre).value();
        rest = rest.substr(0, dash);
    }

    std::uint64_t* const parts[] = {&version.major, &version.minor, &version.patch};
    constexpr std::string_view names[] = {"major", "minor", "patch"};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t dot = rest.find('.');
        const bool last = i == 2;
        if (last != (dot == std::string_view::npos)) {
            return make_error("\"" + std::string(text) + "\" is not major.minor.patch");
        }
        auto number = parse_number(rest.substr(0, dot), names[i]);
        ZUVA_TRY(number);
        *parts[i] = number.value();
        if (!last)
            rest = rest.substr(dot + 1);
    }
    return version;
}

}  // namespace zuva::semver
