#include "platform/backend/gtk/main_loop.hpp"

#include "platform/backend/gtk/support/safe_call.hpp"

namespace zuva::gtk {

GtkEventLoop::GtkEventLoop() : loop_(g_main_loop_new(nullptr, FALSE)) {}

GtkEventLoop::~GtkEventLoop() {
    queue().close();
    {
        std::lock_guard lock(mutex_);
        gone_ = true;
        if (pump_id_ != 0)
            g_source_remove(pump_id_);
        pump_id_ = 0;
    }
    g_main_loop_unref(loop_);
}

int GtkEventLoop::run(std::function<void()> on_ready) {
    queue().start(std::move(on_ready));
    wake();
    // A quit before run() makes run() return at once.
    if (!queue().exit_code())
        g_main_loop_run(loop_);
    queue().close();
    return queue().exit_code().value_or(0);
}

void GtkEventLoop::wake() {
    std::lock_guard lock(mutex_);
    if (pump_id_ != 0 || gone_)
        return;
    // g_idle_add is safe from any thread: it attaches to the default context and wakes it.
    pump_id_ = g_idle_add_full(G_PRIORITY_DEFAULT, &GtkEventLoop::pump_source, this, nullptr);
}

gboolean GtkEventLoop::pump_source(gpointer data) noexcept {
    auto* self = static_cast<GtkEventLoop*>(data);
    {
        std::lock_guard lock(self->mutex_);
        self->pump_id_ = 0;
    }
    // Tasks posted while this batch runs wake a new idle source behind it.
    call_safely("a main-thread task", [self] { (void)self->queue().pump(); });
    return G_SOURCE_REMOVE;
}

void GtkEventLoop::quit(int exit_code) {
    // Safe from any thread.
    if (queue().request_stop(exit_code))
        g_main_loop_quit(loop_);
}

}  // namespace zuva::gtk
