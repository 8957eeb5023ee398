#include "lib/shell/deep_link_payload.hpp"

#include <nlohmann/json.hpp>

namespace zuva {

std::optional<url::ParsedUrl> deep_link_from_payload(std::string_view payload) {
    // The JSON reader is strict: only JSON's own blanks around values, nothing after the array.
    auto parsed = nlohmann::json::parse(payload, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !parsed.is_array() || parsed.empty())
        return std::nullopt;
    std::optional<url::ParsedUrl> first;
    for (const auto& element : parsed) {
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
