#pragma once
// The scripts that every page of the application's web views gets, in the order they run.

#include <span>
#include <string_view>

namespace zuva::context {

// Five texts, each ended by a line feed: the global object window.__ZUVA__ first, then the members
// "autostart", "deepLink", "notification" and "updater", each of which does nothing when the global
// object is missing.
[[nodiscard]] std::span<const std::string_view> global_scripts() noexcept;

}  // namespace zuva::context
