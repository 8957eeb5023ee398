#include "platform/base/errno_text.hpp"

#include <cstring>

namespace zuva::base {

std::string errno_text(int error_number) {
    // strerror may share one buffer between threads; the GNU strerror_r returns its own text.
    char buffer[256] = {};
#if defined(_GNU_SOURCE)
    const char* text = ::strerror_r(error_number, buffer, sizeof buffer);
    return text != nullptr ? std::string(text) : "error " + std::to_string(error_number);
#else
    if (::strerror_r(error_number, buffer, sizeof buffer) != 0)
        return "error " + std::to_string(error_number);
    return buffer;
#endif
}

}  // namespace zuva::base
