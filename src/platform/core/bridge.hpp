#pragma once
// The command bridge as the application wires it to the backend. Internal to the platform layer.

#include <string>
#include <string_view>

#include "platform/base/result.hpp"
#include "platform/core/backend.hpp"
#include "platform/core/handles.hpp"

namespace zuva::platform {

// Checks a page's call against the permission authority and routes it to a command group, an
// extension or the command handler. Called on the main thread by the backend.
void dispatch_page_call(const ApplicationHandle& app, PageCall call);
// The permission check of dispatch_page_call alone; it reads neither the arguments nor the body.
[[nodiscard]] Status check_page_call(const ApplicationHandle& app, const PageCall& call);
// The window `label` has started a navigation that may replace its document.
void mark_page_navigation(const ApplicationHandle& app, const std::string& label);
// Ends the event listeners of the page in the window `label`, whose document has gone: those
// registered before the window's last navigation started (all of them when none was reported).
void end_page_listeners(const ApplicationHandle& app, const std::string& label);
// The version of this framework layer, which pages can query.
inline constexpr std::string_view kFrameworkVersion = "1.0.0";

}  // namespace zuva::platform
