#include "lib/shell/deep_links.hpp"

#include "lib/shell/deep_link_payload.hpp"
#include "lib/shell/main_window.hpp"
#include "platform/url/form_urlencoded.hpp"

namespace zuva {

namespace {

constexpr std::string_view kLinkPrefix = "zuva://";

QueryMap query_map(const url::ParsedUrl& link) {
    QueryMap map;
    // A later value of the same name replaces the earlier one.
    for (auto& [name, value] : url::url_query_pairs(link))
        map.insert_or_assign(std::move(name), std::move(value));
    return map;
}

}  // namespace

bool has_ok_flag(const QueryMap& query) {
    return query.find("ok") != query.end();
}

void on_second_instance(const ApplicationHandle& app, const std::vector<std::string>& arguments,
                        const std::string& working_folder) {
    (void)working_folder;
    show_main_window(app);
    for (const auto& argument : arguments) {
        if (argument.size() < kLinkPrefix.size() || !argument.starts_with(kLinkPrefix))
            continue;
        if (auto link = url::parse_url(argument))
            handle_deep_link(app, *link);
        return;  // the first qualifying argument decides, parsed or not
    }
}

void on_deep_link_event(const ApplicationHandle& app, const std::string& payload) {
    if (auto link = deep_link_from_payload(payload))
        handle_deep_link(app, *link);
}

void handle_deep_link(const ApplicationHandle& app, const url::ParsedUrl& link) {
    if (link.scheme() != "zuva")
        return;
    auto host = link.host_text();
    if (!host || *host != "auth")
        return;
    show_main_window(app);
    const QueryMap query = query_map(link);
    const std::string path = link.path_text();
    if (path == "/linked") {
        navigate_main_window(app, has_ok_flag(query) ? "/?steam=linked" : "/?steam=ineligible");
    } else if (path == "/callback") {
        auto token = query.find("token");
        if (token != query.end() && !token->second.empty()) {
            // The token is encoded again, so that it reaches the sign-in page exactly as it came and
            // cannot add query parameters of its own.
            navigate_main_window(app, "/auth/steam?token=" + url::form_urlencode(token->second));
        } else {
            navigate_main_window(app, "/login?steam=failed");
        }
    }
}

}  // namespace zuva
