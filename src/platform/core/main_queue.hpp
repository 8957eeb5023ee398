#pragma once
// The one queue from any thread to the main thread. Every backend's event loop owns one and pumps it
// on the thread that runs the loop; the backend only supplies the wake-up of its own loop.

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace zuva::platform {

class MainQueue {
  public:
    // Adds a task behind every task posted before it. False once the loop is gone.
    bool post(std::function<void()> task);
    // On the thread that is about to run the loop: it becomes the main thread, and `on_ready` runs
    // first, before anything that was posted while the application was built.
    void start(std::function<void()> on_ready);
    // Main thread: runs the tasks queued so far, in order. Tasks posted meanwhile wait for the next
    // pump. Once a stop is asked for, what is left is dropped, as a real exit drops it. Returns how
    // many tasks ran.
    std::size_t pump();
    bool has_tasks() const;
    // Asks the loop to end with `exit_code`; the first request wins. False when one was made already.
    bool request_stop(int exit_code);
    std::optional<int> exit_code() const;
    // The loop has returned: later posts fail and nothing queued will run.
    void close();
    // True only on the thread that runs the loop, while it runs.
    bool on_main_thread() const;

  private:
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    std::thread::id main_thread_;
    bool running_ = false;
    bool closed_ = false;
    std::optional<int> exit_code_;
};

}  // namespace zuva::platform
