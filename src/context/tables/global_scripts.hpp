#pragma once
// The scripts that every page of the application's web views gets, in the order they run.

#include <span>
#include <string_view>

namespace zuva::context {

// Six texts, each ended by a line feed: the global object window.__ZUVA__ first, then the members
// "autostart", "deepLink", "notification" and "updater", then the page's window.Notification
// carried by the notification commands; each after the first does nothing when the global object
// is missing.
[[nodiscard]] std::span<const std::string_view> global_scripts() noexcept;

}  // namespace zuva::context
