#include "platform/core/navigation_report.hpp"

#include <string_view>

namespace zuva::platform {

bool engine_keeps_navigation(const url::ParsedUrl& target) noexcept {
    // The parser gives the scheme in lower case.
    const std::string_view scheme = target.scheme();
    return scheme == "about" || scheme == "data" || scheme == "blob" || scheme == "javascript";
}

}  // namespace zuva::platform
