/*
 * Sends non-web schemes, the two sign-in endpoints on kStatusHost and the /openid paths on
 * kSteamHost to the system handler and refuses them in the view. Every other http or https target
 * proceeds.
 */
#include "lib/shell/navigation.hpp"

#include "context/hosts.hpp"
#include "platform/core/system.hpp"

namespace zuva {

bool navigation_filter(const ApplicationHandle& app, const url::ParsedUrl& target) {
    const std::string_view scheme = target.scheme();
    if (scheme != "http" && scheme != "https") {
        open_external(app, target.href());
        return false;
    }
    // A URL without a host compares as the empty text, which matches neither host.
    const std::string host = target.host_text().value_or(std::string());
    const std::string path = target.path_text();
    // Exact match: "/api/auth/steam/" with a trailing slash stays in the view.
    if (host == context::kStatusHost && (path == "/api/auth/steam" || path == "/api/auth/steam/login")) {
        open_external(app, target.href());
        return false;
    }
    // A prefix test: "/openid2/login" and "/openidx" both go out.
    if (host == context::kSteamHost && path.starts_with("/openid")) {
        open_external(app, target.href());
        return false;
    }
    return true;
}

void open_external(const ApplicationHandle& app, const std::string& url) {
    (void)platform::open_with_system_handler(app, url);
}

}  // namespace zuva
