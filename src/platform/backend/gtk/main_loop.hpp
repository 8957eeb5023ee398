#pragma once
// The event loop on GLib's default main context, which GTK and WebKit use.
//
// Tasks from any thread go into one mutex-guarded queue; one idle source at a time drains it on the
// main thread, so tasks run in the order in which they were posted.

#include <glib.h>

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/core/backend.hpp"

namespace zuva::gtk {

class GtkEventLoop final : public platform::EventLoop {
  public:
    GtkEventLoop();
    ~GtkEventLoop() override;
    GtkEventLoop(const GtkEventLoop&) = delete;
    GtkEventLoop& operator=(const GtkEventLoop&) = delete;

    int run(std::function<void()> on_ready) override;
    bool post(std::function<void()> task) override;
    bool on_main_thread() const override;
    void quit(int exit_code) override;

  private:
    static gboolean drain_source(gpointer self) noexcept;
    void drain();
    // Called with mutex_ held.
    void schedule_locked();

    GMainLoop* loop_;
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
    guint drain_id_ = 0;  // the pending idle source, 0 when none
    bool running_ = false;
    bool gone_ = false;
    std::optional<int> exit_code_;
    std::thread::id main_thread_;
};

}  // namespace zuva::gtk
