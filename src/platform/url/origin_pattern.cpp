/*
 * Compiles a URL Pattern constructor string into an OriginPattern. parse_origin_pattern parses the
 * text into per-component strings, widens an open path, query and fragment to "*", compiles the
 * result and stores it behind a shared pointer next to the unchanged text. Both matches overloads
 * test against that compiled pattern; the text form parses the URL first.
 */
#include "platform/url/origin_pattern.hpp"

#include "platform/url/url_pattern.hpp"

namespace zuva::url {

bool OriginPattern::matches(const ParsedUrl& url) const {
    // A default-constructed OriginPattern has no compiled pattern, so it matches nothing.
    return compiled_ != nullptr && compiled_->test(url);
}

bool OriginPattern::matches(std::string_view url) const {
    auto parsed = parse_url(url);
    return parsed.ok() && matches(parsed.value());
}

zuva::Result<OriginPattern> parse_origin_pattern(std::string_view text) {
    auto init = pattern::parse_constructor_string(text);
    if (!init.ok())
        return Error("invalid origin pattern \"" + std::string(text) + "\": " + init.error().message);
    auto& components = init.value();
    auto widen = [&components](pattern::Component c, bool slash_too) {
        auto& value = components[static_cast<std::size_t>(c)];
        if (!value || value->empty() || (slash_too && *value == "/"))
            value.emplace(1, '*');
    };
    widen(pattern::Component::kPathname, true);
    widen(pattern::Component::kSearch, false);
    widen(pattern::Component::kHash, false);
    auto compiled = pattern::compile(std::move(components));
    if (!compiled.ok())
        return Error("invalid origin pattern \"" + std::string(text) + "\": " + compiled.error().message);
    OriginPattern result;
    result.source_ = std::string(text);
    result.compiled_ = std::make_shared<const pattern::UrlPattern>(std::move(compiled).value());
    return result;
}

}  // namespace zuva::url
