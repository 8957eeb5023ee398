#pragma once

#include <map>
#include <string>
#include <vector>

#include "lib/app_types.hpp"
#include "platform/url/url.hpp"

namespace zuva {

using QueryMap = std::map<std::string, std::string, std::less<>>;

// A second launch handed its arguments over: show the window, then take the first argument that
// begins with "zuva://" (byte for byte) as a deep link.
void on_second_instance(const ApplicationHandle& app, const std::vector<std::string>& arguments,
                        const std::string& working_folder);
// A "deep-link://new-url" event: the payload must be a JSON array of URL texts.
void on_deep_link_event(const ApplicationHandle& app, const std::string& payload);
// Sends the main window to the page that shows a sign-in result.
void handle_deep_link(const ApplicationHandle& app, const url::ParsedUrl& link);
bool has_ok_flag(const QueryMap& query);

}  // namespace zuva
