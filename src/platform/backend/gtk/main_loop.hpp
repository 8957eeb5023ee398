#pragma once
// The event loop on GLib's default main context, which GTK and WebKit use. The core's queue holds
// the tasks for the main thread; one idle source at a time pumps it.

#include <glib.h>

#include <functional>
#include <mutex>

#include "platform/core/backend.hpp"

namespace zuva::gtk {

class GtkEventLoop final : public platform::EventLoop {
  public:
    GtkEventLoop();
    ~GtkEventLoop() override;
    GtkEventLoop(const GtkEventLoop&) = delete;
    GtkEventLoop& operator=(const GtkEventLoop&) = delete;

    int run(std::function<void()> on_ready) override;
    void quit(int exit_code) override;

  protected:
    void wake() override;

  private:
    static gboolean pump_source(gpointer self) noexcept;

    GMainLoop* loop_;
    std::mutex mutex_;
    guint pump_id_ = 0;  // the pending idle source, 0 when none
    bool gone_ = false;
};

}  // namespace zuva::gtk
