#pragma once

#include <string>

#include "lib/app_types.hpp"
#include "platform/url/url.hpp"

namespace zuva {

// Decides each navigation of the main web view: true lets it proceed; refused targets go to the
// system's handler.
bool navigation_filter(const ApplicationHandle& app, const url::ParsedUrl& target);

// Hands `url` to the system's URL association; not waited for, failures ignored.
void open_external(const ApplicationHandle& app, const std::string& url);

}  // namespace zuva
