#pragma once

#include "lib/app_types.hpp"

namespace zuva {

// The setup hook: token, window, tray, the two threads, the deep-link listener, the greeting.
[[nodiscard]] Status setup_app(ApplicationHandle app);

}  // namespace zuva
