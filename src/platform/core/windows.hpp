#pragma once
// The application's web windows: opening, finding, showing and running scripts in them.

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result.hpp"
#include "platform/core/backend.hpp"
#include "platform/core/handles.hpp"

namespace zuva::platform {

[[nodiscard]] Result<WindowHandle> open_web_window(const ApplicationHandle& app, WindowSettings settings);
std::optional<WindowHandle> find_window_by_label(const ApplicationHandle& app, std::string_view label);
// These may be called from any thread: on the main thread they run at once, elsewhere they are
// posted in call order and report success at once.
Status show_window(const WindowHandle& window);
Status hide_window(const WindowHandle& window);
Status unminimize_window(const WindowHandle& window);
Status focus_window(const WindowHandle& window);
Status run_page_script(const WindowHandle& window, std::string script);

}  // namespace zuva::platform
