#include "lib/shell/deep_link_payload.hpp"

#include "platform/json/bounded_json.hpp"

namespace zuva {

std::optional<url::ParsedUrl> deep_link_from_payload(std::string_view payload) {
    // The reader is strict: only JSON's own blanks around values (no byte order mark), nothing
    // after the array, and the payload within the bounds of any untrusted JSON.
    auto parsed = json::parse_bounded(payload);
    if (!parsed || !parsed->is_array() || parsed->empty())
        return std::nullopt;
    std::optional<url::ParsedUrl> first;
    for (const auto& element : *parsed) {
        if (!element.is_string())
            return std::nullopt;
        auto link = url::parse_url(element.get_ref<const std::string&>());
        if (!link)
            return std::nullopt;
        if (!first)
            first = std::move(link).value();
    }
    return first;
}

}  // namespace zuva
