// libFuzzer target for URL Pattern: compile a pattern, require that its pattern strings compile again
// to the same pattern, and match it against a URL and against a long text built from the input,
// which must finish within a fixed time (matching is linear in the text).
//
// Input: the first byte picks the form, the rest up to the first line feed is the pattern, the rest
// after it is the URL to match. Form 0 is a constructor string; the others put the pattern text into
// one component of a dictionary (protocol "https", so that the pathname is a special one).

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/url/url_pattern.hpp"

namespace {

using namespace zuva::url::pattern;

[[noreturn]] void fail(const char* what, std::string_view first, std::string_view second) {
    std::fprintf(stderr, "%s\nfirst:  %.*s\nsecond: %.*s\n", what, static_cast<int>(first.size()),
                 first.data(), static_cast<int>(second.size()), second.data());
    std::abort();
}

// RE2's time with groups is linear in the text times the expression's size times the groups, so the
// long text shrinks as those grow (down to 1 KB); the budget is generous for a sanitizer build, where
// a super-linear matcher takes far longer on the same text.
constexpr auto kMatchBudget = std::chrono::seconds(2);
constexpr std::size_t kWork = std::size_t{1} << 23;
constexpr std::size_t kLongTextMin = 1024;
constexpr std::size_t kLongTextMax = 64 * 1024;

// A fixed text that canonicalises to nothing ("\t", or ".." in a path) stays an empty part, as in the
// standard; its pattern string is then empty and can join the tokens on either side ("*\t**"
// compiles as "*" then "**", its pattern string "***" as "**" then "*"). The round trip holds for
// every other pattern.
bool has_empty_fixed_part(const UrlPattern& pattern) {
    for (std::size_t c = 0; c < kComponentCount; ++c) {
        for (const Part& part : pattern.component(static_cast<Component>(c)).parts()) {
            if (part.type == PartType::kFixedText && part.modifier == Modifier::kNone && part.value.empty())
                return true;
        }
    }
    return false;
}

// The default port is dropped by comparing the protocol's text as given with the special schemes,
// as the standard does: "\0https" keeps port "443", while its pattern string "https" drops it.
bool protocol_was_canonical(const UrlPattern& pattern, std::string protocol) {
    if (!protocol.empty() && protocol.back() == ':')
        protocol.pop_back();
    return protocol == pattern.component(Component::kProtocol).pattern_string();
}

// Whether a hostname is an IPv6 one is read from its text as given, as in the standard: "\\[" and
// "{[" count, but their pattern string "[" does not, and fails as a domain.
bool hostname_is_escaped_ipv6(const std::string& hostname) {
    return hostname.size() >= 2 && (hostname[0] == '\\' || hostname[0] == '{') && hostname[1] == '[';
}

void check_recompiles(const UrlPattern& pattern, const std::string& protocol, const std::string& hostname) {
    if (has_empty_fixed_part(pattern) || !protocol_was_canonical(pattern, protocol) ||
        hostname_is_escaped_ipv6(hostname)) {
        return;
    }
    Init again;
    for (std::size_t c = 0; c < kComponentCount; ++c)
        again[c] = pattern.component(static_cast<Component>(c)).pattern_string();
    // Compiling an init strips one ":" after the protocol, one "?" before the search and one "#"
    // before the hash; each pattern string gets its separator back, or "#/:a" would lose its "#".
    again[static_cast<std::size_t>(Component::kProtocol)]->push_back(':');
    again[static_cast<std::size_t>(Component::kSearch)]->insert(0, 1, '?');
    again[static_cast<std::size_t>(Component::kHash)]->insert(0, 1, '#');
    auto recompiled = compile(std::move(again));
    if (!recompiled.ok())
        fail("a pattern string does not compile again", recompiled.error().message, "");
    for (std::size_t c = 0; c < kComponentCount; ++c) {
        const auto& first = pattern.component(static_cast<Component>(c));
        const auto& second = recompiled->component(static_cast<Component>(c));
        if (first.pattern_string() != second.pattern_string())
            fail("a pattern string compiled to another pattern string", first.pattern_string(),
                 second.pattern_string());
        if (first.regexp_string() != second.regexp_string())
            fail("a pattern string compiled to another expression", first.regexp_string(),
                 second.regexp_string());
    }
}

std::size_t groups_of(const ComponentPattern& component) {
    std::size_t groups = 0;
    for (const Part& part : component.parts()) groups += part.type == PartType::kFixedText ? 0 : 1;
    return groups;
}

void check_long_text(const ComponentPattern& component, std::string_view unit) {
    if (unit.empty())
        unit = "/";
    const std::size_t bytes = std::clamp(
        kWork / (component.regexp_string().size() * (groups_of(component) + 1)), kLongTextMin, kLongTextMax);
    std::string text;
    text.reserve(bytes + unit.size());
    while (text.size() < bytes) text += unit;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::pair<std::string, std::optional<std::string>>> groups;
    (void)component.match(text);
    (void)component.match(text, &groups);
    const auto spent = std::chrono::steady_clock::now() - start;
    if (spent > kMatchBudget)
        fail("matching a long text took too long", component.pattern_string(), unit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t newline = input.find('\n');
    const std::string text(input.substr(0, newline));
    const std::string_view url =
        newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

    const unsigned form = data[0] % (kComponentCount + 1);
    Init init;
    if (form == 0) {
        auto parsed = parse_constructor_string(text);
        if (!parsed.ok())
            return 0;
        init = std::move(parsed).value();
    } else {
        init[static_cast<std::size_t>(Component::kProtocol)] = "https";
        init[form - 1] = text;
    }
    const std::string protocol = init[static_cast<std::size_t>(Component::kProtocol)].value_or("*");
    const std::string hostname = init[static_cast<std::size_t>(Component::kHostname)].value_or("*");
    auto pattern = compile(std::move(init));
    if (!pattern.ok())
        return 0;
    check_recompiles(pattern.value(), protocol, hostname);
    (void)pattern->exec(url);
    const Component target = form == 0 ? Component::kPathname : static_cast<Component>(form - 1);
    check_long_text(pattern->component(target), url);
    return 0;
}
