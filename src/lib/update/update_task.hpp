#pragma once

#include "lib/app_types.hpp"

namespace zuva {

// The update task started from the tray menu: check, download, verify, install; or tell the user
// and open the maker's site.
void run_update(ApplicationHandle app);

}  // namespace zuva
