#pragma once
// The framework's shared asynchronous run time: a small pool of worker threads that grows while
// every worker is busy. Tasks may block (an update's download does network I/O for minutes), and a
// blocked worker must never keep another task, such as the answer to a page's call, waiting: a
// task that finds no idle worker gets a new one. Workers beyond the first few end after a while
// without work; a ceiling keeps a flood of tasks from making threads without end.

#include <chrono>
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
    explicit AsyncRuntime(std::size_t workers = 2, std::size_t max_workers = 64,
                          std::chrono::milliseconds extra_idle = std::chrono::seconds(30));
    AsyncRuntime(const AsyncRuntime&) = delete;
    AsyncRuntime& operator=(const AsyncRuntime&) = delete;
    ~AsyncRuntime();

    // Queues `task`; it runs on an idle worker, or on a new one when none is idle. Returns at once.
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
        std::size_t idle = 0;  // workers waiting for a task
        bool started = false;
        bool stopping = false;
    };
    // Starts one worker; `extra` workers end after `extra_idle` without work. Under the lock.
    void start_worker(bool extra);
    static void worker_loop(std::shared_ptr<Shared> shared, bool extra, std::chrono::milliseconds extra_idle);

    std::size_t worker_count_;
    std::size_t max_workers_;
    std::chrono::milliseconds extra_idle_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace zuva::platform
