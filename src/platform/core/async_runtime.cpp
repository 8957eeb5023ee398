#include "platform/core/async_runtime.hpp"

#include <algorithm>
#include <thread>

namespace zuva::platform {

AsyncRuntime::AsyncRuntime(std::size_t workers, std::size_t max_workers, std::chrono::milliseconds extra_idle)
    : worker_count_(std::max<std::size_t>(workers, 1)),
      max_workers_(std::max(max_workers, worker_count_)),
      extra_idle_(extra_idle),
      shared_(std::make_shared<Shared>()) {}

AsyncRuntime::~AsyncRuntime() {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
    shared_->wake.notify_all();
}

void AsyncRuntime::start_worker(bool extra) {
    std::thread worker(&AsyncRuntime::worker_loop, shared_, extra, extra_idle_);
    shared_->worker_ids.push_back(worker.get_id());
    worker.detach();
}

void AsyncRuntime::spawn(std::function<void()> task) {
    std::lock_guard lock(shared_->mutex);
    if (!shared_->started) {
        // Workers start on first use: most processes never run a task before the first update check.
        shared_->started = true;
        for (std::size_t i = 0; i < worker_count_; ++i) start_worker(false);
    }
    shared_->queue.push_back(std::move(task));
    // Every queued task needs a worker of its own that is free now; busy workers may be blocked.
    if (shared_->queue.size() > shared_->idle && shared_->worker_ids.size() < max_workers_)
        start_worker(true);
    shared_->wake.notify_one();
}

bool AsyncRuntime::on_worker_thread() const {
    std::lock_guard lock(shared_->mutex);
    const auto self = std::this_thread::get_id();
    return std::find(shared_->worker_ids.begin(), shared_->worker_ids.end(), self) !=
           shared_->worker_ids.end();
}

void AsyncRuntime::worker_loop(std::shared_ptr<Shared> shared, bool extra,
                               std::chrono::milliseconds extra_idle) {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(shared->mutex);
            auto ready = [&] { return shared->stopping || !shared->queue.empty(); };
            ++shared->idle;
            bool woken = true;
            if (extra)
                woken = shared->wake.wait_for(lock, extra_idle, ready);
            else
                shared->wake.wait(lock, ready);
            --shared->idle;
            if (shared->stopping)
                return;
            if (!woken) {
                // An extra worker without work for a while ends; the next busy spell makes another.
                std::erase(shared->worker_ids, std::this_thread::get_id());
                return;
            }
            task = std::move(shared->queue.front());
            shared->queue.pop_front();
        }
        task();
    }
}

}  // namespace zuva::platform
