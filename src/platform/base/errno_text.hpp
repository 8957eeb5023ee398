#pragma once
// The system's text for an errno value, safe to call from any thread.

#include <string>

namespace zuva::base {

std::string errno_text(int error_number);

}  // namespace zuva::base
