#include "platform/core/async_runtime.hpp"

#include <algorithm>
#include <thread>

namespace zuva::platform {

AsyncRuntime::AsyncRuntime(std::size_t workers)
    : worker_count_(std::max<std::size_t>(workers, 1)), shared_(std::make_shared<Shared>()) {}

AsyncRuntime::~AsyncRuntime() {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
    shared_->wake.notify_all();
}

void AsyncRuntime::spawn(std::function<void()> task) {
    std::lock_guard lock(shared_->mutex);
    if (!shared_->started) {
        // Workers start on first use: most processes never run a task before the first update check.
        shared_->started = true;
        for (std::size_t i = 0; i < worker_count_; ++i) {
            std::thread worker(&AsyncRuntime::worker_loop, shared_);
            shared_->worker_ids.push_back(worker.get_id());
            worker.detach();
        }
    }
    shared_->queue.push_back(std::move(task));
    shared_->wake.notify_one();
}

bool AsyncRuntime::on_worker_thread() const {
    std::lock_guard lock(shared_->mutex);
    const auto self = std::this_thread::get_id();
    return std::find(shared_->worker_ids.begin(), shared_->worker_ids.end(), self) !=
           shared_->worker_ids.end();
}

void AsyncRuntime::worker_loop(std::shared_ptr<Shared> shared) {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(shared->mutex);
            shared->wake.wait(lock, [&] { return shared->stopping || !shared->queue.empty(); });
            if (shared->stopping)
                return;
            task = std::move(shared->queue.front());
            shared->queue.pop_front();
        }
        task();
    }
}

}  // namespace zuva::platform
