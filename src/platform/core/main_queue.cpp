/*
 * Implements the queue as one mutex over a deque plus the stop and thread state: other threads
 * post, start names the loop thread, pump drains a snapshot on it, and close ends posting for
 * good.
 */
#include "platform/core/main_queue.hpp"

namespace zuva::platform {

bool MainQueue::post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    if (closed_)
        return false;
    tasks_.push_back(std::move(task));
    return true;
}

void MainQueue::start(std::function<void()> on_ready) {
    std::lock_guard lock(mutex_);
    main_thread_ = std::this_thread::get_id();
    running_ = true;
    // At the front, not the back: tasks posted while the application was built are already queued
    // and must run after on_ready.
    tasks_.push_front(std::move(on_ready));
}

std::size_t MainQueue::pump() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        // Swapping takes a snapshot and frees the lock, so running tasks can post again without
        // deadlock.
        batch.swap(tasks_);
    }
    std::size_t ran = 0;
    for (auto& task : batch) {
        {
            std::lock_guard lock(mutex_);
            // Checked before each task, so a stop that one task asks for skips the rest of the
            // batch.
            if (exit_code_)
                return ran;
        }
        if (task)
            task();
        ++ran;
    }
    return ran;
}

bool MainQueue::has_tasks() const {
    std::lock_guard lock(mutex_);
    return !tasks_.empty();
}

bool MainQueue::request_stop(int exit_code) {
    std::lock_guard lock(mutex_);
    if (exit_code_)
        return false;
    exit_code_ = exit_code;
    return true;
}

std::optional<int> MainQueue::exit_code() const {
    std::lock_guard lock(mutex_);
    return exit_code_;
}

void MainQueue::close() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        closed_ = true;
        dropped.swap(tasks_);
    }
    // Destroyed outside the lock: a task's captures may post or ask for the thread.
}

bool MainQueue::on_main_thread() const {
    std::lock_guard lock(mutex_);
    return running_ && std::this_thread::get_id() == main_thread_;
}

}  // namespace zuva::platform
