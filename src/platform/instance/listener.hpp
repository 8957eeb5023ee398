#pragma once
// The running instance's side of the socket: a thread of its own that accepts second launches,
// reads their messages with a deadline each (a slow peer holds up nobody else), and posts each
// hand-off to the main thread.

#include <memory>
#include <thread>

#include "platform/base/result.hpp"
#include "platform/base/unique_fd.hpp"
#include "platform/instance/instance.hpp"

namespace zuva::instance {

// Peers served at once; more wait in the socket's queue until one is done or has timed out.
inline constexpr std::size_t kMaxPendingPeers = 16;

class Listener {
  public:
    // Starts the thread on `listening_socket`, which must outlive this object.
    [[nodiscard]] static Result<std::unique_ptr<Listener>> start(int listening_socket, MainThreadPoster post,
                                                                 HandOffHandler handler);
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    // Wakes the thread and joins it; peers still being read are closed unanswered. Hand-offs already
    // posted keep their own connection and are answered when they run.
    ~Listener();

  private:
    Listener(base::UniqueFd wake_read, base::UniqueFd wake_write);

    base::UniqueFd wake_read_;
    base::UniqueFd wake_write_;
    std::thread thread_;
};

}  // namespace zuva::instance
