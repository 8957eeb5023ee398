#include "platform/backend/gtk/main_loop.hpp"

#include "platform/backend/gtk/safe_call.hpp"

namespace zuva::gtk {

GtkEventLoop::GtkEventLoop() : loop_(g_main_loop_new(nullptr, FALSE)) {}

GtkEventLoop::~GtkEventLoop() {
    {
        std::lock_guard lock(mutex_);
        gone_ = true;
        if (drain_id_ != 0)
            g_source_remove(drain_id_);
        drain_id_ = 0;
        queue_.clear();
    }
    g_main_loop_unref(loop_);
}

int GtkEventLoop::run(std::function<void()> on_ready) {
    {
        std::lock_guard lock(mutex_);
        main_thread_ = std::this_thread::get_id();
        running_ = true;
        // Ready comes first, before anything that was posted while the application was built.
        queue_.push_front(std::move(on_ready));
        schedule_locked();
    }
    bool quit_already;
    {
        std::lock_guard lock(mutex_);
        quit_already = exit_code_.has_value();
    }
    if (!quit_already)
        g_main_loop_run(loop_);
    std::lock_guard lock(mutex_);
    running_ = false;
    gone_ = true;
    queue_.clear();
    return exit_code_.value_or(0);
}

bool GtkEventLoop::post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    if (gone_)
        return false;
    queue_.push_back(std::move(task));
    schedule_locked();
    return true;
}

void GtkEventLoop::schedule_locked() {
    if (drain_id_ != 0)
        return;
    // g_idle_add is safe from any thread: it attaches to the default context and wakes it.
    drain_id_ = g_idle_add_full(G_PRIORITY_DEFAULT, &GtkEventLoop::drain_source, this, nullptr);
}

gboolean GtkEventLoop::drain_source(gpointer self) noexcept {
    call_safely("a main-thread task", [self] { static_cast<GtkEventLoop*>(self)->drain(); });
    return G_SOURCE_REMOVE;
}

void GtkEventLoop::drain() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        drain_id_ = 0;
        batch.swap(queue_);
    }
    // Tasks posted while this batch runs land in a new queue behind it and a new idle source.
    for (auto& task : batch) {
        {
            std::lock_guard lock(mutex_);
            if (exit_code_)
                return;  // the loop is ending: what is left is dropped, as a real exit drops it
        }
        if (task)
            task();
    }
}

bool GtkEventLoop::on_main_thread() const {
    std::lock_guard lock(mutex_);
    return running_ && std::this_thread::get_id() == main_thread_;
}

void GtkEventLoop::quit(int exit_code) {
    std::lock_guard lock(mutex_);
    if (exit_code_)
        return;
    exit_code_ = exit_code;
    // Safe from any thread; a quit before run() makes run() return at once.
    g_main_loop_quit(loop_);
}

}  // namespace zuva::gtk
