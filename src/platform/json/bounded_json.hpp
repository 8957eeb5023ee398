#pragma once
// Reading JSON that comes from outside (pages, other processes, the network). The JSON library's
// writer and several of its operations recurse once per nesting level, so a text nested tens of
// thousands of levels deep would run a thread out of stack. Every untrusted text is measured first
// by a scan that does not recurse, and only a text within the bounds is parsed.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/base/result.hpp"

namespace zuva::json {

inline constexpr std::size_t kMaxDepth = 128;
inline constexpr std::size_t kMaxBytes = std::size_t{1} << 20;  // 1 MiB

struct Bounds {
    std::size_t max_depth = kMaxDepth;
    std::size_t max_bytes = kMaxBytes;
    // A UTF-8 byte order mark before the value; JSON's own grammar has none.
    bool byte_order_mark_allowed = false;
};

// Whether `text` stays within `bounds`, without parsing it; the error says which bound it broke
// ("larger than 1048576 bytes", "nested deeper than 128 levels", "begins with a byte order mark").
[[nodiscard]] Status check_bounds(std::string_view text, const Bounds& bounds = {});

// Checks the bounds, then parses the whole text strictly (only JSON's blanks around the value).
// The error is the bound broken, or "not valid JSON".
[[nodiscard]] Result<nlohmann::json> parse_bounded(std::string_view text, const Bounds& bounds = {});

}  // namespace zuva::json
