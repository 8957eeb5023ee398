/*
 * Runs as the status-poll thread. It requests the tray status for this start's token at each
 * interval and picks out the state text from the answer. A state is posted to the main thread only
 * when it differs from the last one posted. A failed request and an answer without a state are
 * skipped. The wait follows every attempt, whatever the attempt returned.
 */
#include "lib/tray/status_poll.hpp"

#include <thread>

#include "context/hosts.hpp"
#include "lib/tray/tray_state.hpp"
#include "platform/core/builder.hpp"
#include "platform/core/trust.hpp"
#include "platform/net/http_client.hpp"

namespace zuva {

std::optional<std::string_view> extract_tray_state(std::string_view body) {
    // A plain text search, not a JSON read: a space around the colon misses. {"state":"red"} gives
    // "red"; a body ending in "state":"gre gives "gre".
    constexpr std::string_view kMarker = "\"state\":\"";
    auto at = body.find(kMarker);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = body.substr(at + kMarker.size());
    auto end = rest.find('"');
    return end == std::string_view::npos ? rest : rest.substr(0, end);
}

void poll_tray_status(ApplicationHandle app, std::string token, PollOptions options) {
    net::HttpClientOptions client_options;
    // The client also trusts the certificates in the extra CA file.
    client_options.ca_file = std::string(platform::kExtraCaFile);
    net::HttpClient client(client_options);
    const std::string request_url = std::string(context::kStatusOrigin) + "/api/desktop/tray?token=" + token;
    std::string last;
    // With no bound the loop never ends; with attempts 0 it makes no request.
    for (long attempt = 0; !options.attempts || attempt < *options.attempts; ++attempt) {
        if (auto body = net::http_get_text(client, request_url)) {
            auto state = extract_tray_state(*body);
            // `last` starts empty and empty states are skipped, so the first non-empty state is
            // always posted.
            if (state && !state->empty() && *state != last) {
                last = std::string(*state);
                (void)platform::post_to_main_thread(app, apply_polled_state(app, last));
            }
        }
        if (options.sleep)
            options.sleep(options.interval);
        else
            std::this_thread::sleep_for(options.interval);
    }
}

}  // namespace zuva
