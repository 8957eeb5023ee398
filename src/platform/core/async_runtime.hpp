#pragma once
// A small fixed pool of worker threads: the framework's shared asynchronous run time.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace zuva::platform {

class AsyncRuntime {
  public:
    explicit AsyncRuntime(std::size_t workers = 2);
    AsyncRuntime(const AsyncRuntime&) = delete;
    AsyncRuntime& operator=(const AsyncRuntime&) = delete;
    ~AsyncRuntime();

    // Queues `task`; it runs on one of the workers. Returns at once.
    void spawn(std::function<void()> task);

    // Runs `work` on a worker while the caller waits. Called from a worker itself, it runs inline so
    // that a task that waits for other work cannot starve the pool.
    template <typename T>
    T block_on(std::function<T()> work) {
        if (on_worker_thread())
            return work();
        std::packaged_task<T()> packaged(std::move(work));
        auto future = packaged.get_future();
        auto shared = std::make_shared<std::packaged_task<T()>>(std::move(packaged));
        spawn([shared] { (*shared)(); });
        return future.get();
    }

    bool on_worker_thread() const;

  private:
    // Shared with the detached workers, so that a worker never outlives what it reads.
    struct Shared {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> queue;
        std::vector<std::thread::id> worker_ids;
        bool started = false;
        bool stopping = false;
    };
    static void worker_loop(std::shared_ptr<Shared> shared);

    std::size_t worker_count_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace zuva::platform
