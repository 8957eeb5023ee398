/*
 * Fills the buffer with getrandom in a loop, since one call may return fewer bytes than were asked
 * for.
 */
#include "platform/core/random.hpp"

#include <sys/random.h>

#include <cerrno>

#include "platform/core/threads.hpp"

namespace zuva::platform {

Status secure_random_bytes(std::span<std::uint8_t> out) {
    std::size_t filled = 0;
    while (filled < out.size()) {
        ssize_t got = getrandom(out.data() + filled, out.size() - filled, 0);
        if (got < 0) {
            // An interrupting signal is not a failure; the call is retried.
            if (errno == EINTR)
                continue;
            return Error(os_error_text(errno));
        }
        filled += static_cast<std::size_t>(got);
    }
    return {};
}

}  // namespace zuva::platform
