#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/base/result.hpp"

namespace zuva::platform {

// Fills `out` from the system's secure random source (getrandom). On an error `out` may be partly
// written; callers that must not use partial data keep their own copy.
[[nodiscard]] Status secure_random_bytes(std::span<std::uint8_t> out);

}  // namespace zuva::platform
