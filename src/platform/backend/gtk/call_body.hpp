#pragma once
// The body of a page's command call, read on a worker thread with a cap: a page may send hundreds
// of megabytes, and neither reading them nor holding them may stall the main thread.

#include <webkit2/webkit2.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace zuva::gtk {

// Far above any call of this program, far below what would strain the process.
inline constexpr std::size_t kMaxCallBodyBytes = std::size_t{4} << 20;  // 4 MiB

// The answer to a call whose body is over the cap.
[[nodiscard]] std::string call_body_too_large_text();

// Reads `request`'s body, at most `cap` bytes, on a worker thread, then calls `done` on the main
// thread with the body, or with nothing when it is over the cap. `done` is not called once
// `cancellable` is cancelled (its owner is gone).
void read_call_body(WebKitURISchemeRequest* request, std::size_t cap, GCancellable* cancellable,
                    std::function<void(std::optional<std::string>)> done);

}  // namespace zuva::gtk
