#pragma once
// Plain threads through pthreads, so that a stack size can be asked for, and the sleeps of the loops.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/result.hpp"

namespace zuva::platform {

// A started thread. Dropping the handle detaches the thread.
class JoinHandle {
  public:
    JoinHandle() = default;
    JoinHandle(JoinHandle&& other) noexcept;
    JoinHandle& operator=(JoinHandle&& other) noexcept;
    JoinHandle(const JoinHandle&) = delete;
    JoinHandle& operator=(const JoinHandle&) = delete;
    ~JoinHandle();

    // Waits for the thread's end. Returns false when there is nothing to join.
    bool join();
    void detach();

  private:
    friend Result<JoinHandle> spawn_thread(std::optional<std::string>, std::optional<std::size_t>,
                                           std::function<void()>);
    struct Native;
    std::unique_ptr<Native> native_;
};

// Starts `body` on a new thread. `name` is given to the system (cut to its 15-byte limit);
// `stack_size` absent means the system's default. A refusal carries the system's diagnostic text
// followed by " (os error N)".
[[nodiscard]] Result<JoinHandle> spawn_thread(std::optional<std::string> name,
                                              std::optional<std::size_t> stack_size,
                                              std::function<void()> body);

// The diagnostic text of a system error number, as the failure reports show it.
std::string os_error_text(int error_number);

void sleep_for(std::chrono::seconds seconds, std::chrono::nanoseconds nanoseconds = {});

}  // namespace zuva::platform
