#pragma once
// Which navigations of a window's web view a backend reports to the window's navigation handler.

#include "platform/url/url.hpp"

namespace zuva::platform {

// True for targets whose content the web engine makes itself from the page that asked for it:
// "about:" (the blank page, a frame's srcdoc), "data:", "blob:" and "javascript:". They load where
// the page put them, as in a browser, and are never reported: no program of the system can open
// them (a blob address or about:srcdoc means nothing outside the page that made it), and the
// engine keeps a top-level data: page out of the window on its own.
bool engine_keeps_navigation(const url::ParsedUrl& target) noexcept;

}  // namespace zuva::platform
