#pragma once
// The payload of a "deep-link://new-url" event, read apart from the window it acts on.

#include <optional>
#include <string_view>

#include "platform/url/url.hpp"

namespace zuva {

// The link that the event acts on: the first element of a JSON array of URL texts. Nothing when the
// payload is not strict JSON, not an array, empty, or holds an element that is not a text that
// parses as a URL.
[[nodiscard]] std::optional<url::ParsedUrl> deep_link_from_payload(std::string_view payload);

}  // namespace zuva
