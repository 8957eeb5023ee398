// The shared run time: a task that blocks never keeps another task waiting.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

#include "platform/core/async_runtime.hpp"

namespace zuva::platform {
namespace {

using namespace std::chrono_literals;

// A gate that blocked tasks wait on until the test opens it (also when the test fails early).
class Gate {
  public:
    // Opening on destruction lets tasks parked on the gate return even when an ASSERT ends the
    // test early; each test declares the gate after the runtime, so the gate is destroyed and
    // opened first.
    ~Gate() { open(); }
    void open() {
        // set_value may be called only once on a promise, and a second call would throw
        // std::future_error.
        if (!opened_) {
            opened_ = true;
            promise_.set_value();
        }
    }
    std::shared_future<void> waiter() const { return future_; }

  private:
    std::promise<void> promise_;
    // Initialised after promise_ because it is declared after it, so the future comes from a
    // promise that already exists.
    std::shared_future<void> future_ = promise_.get_future().share();
    bool opened_ = false;
};

TEST(AsyncRuntime, ATaskRunsWhileEveryWorkerIsBlocked) {
    auto runtime = std::make_unique<AsyncRuntime>(2);
    Gate gate;
    auto started = std::make_shared<std::promise<void>>();
    auto both = std::make_shared<std::atomic<int>>(0);
    for (int i = 0; i < 2; ++i) {
        runtime->spawn([waiter = gate.waiter(), started, both] {
            // The second of the two tasks to start sets the promise, so the wait below proves that
            // both tasks are running and blocked.
            if (++*both == 2)
                started->set_value();
            waiter.wait();  // a download that trickles for minutes
        });
    }
    ASSERT_EQ(started->get_future().wait_for(10s), std::future_status::ready);

    auto ran = std::make_shared<std::promise<void>>();
    auto done = ran->get_future();
    // Both earlier tasks are parked, so this task and the block_on call below can finish only if
    // the runtime runs them beside the blocked ones.
    runtime->spawn([ran] { ran->set_value(); });
    EXPECT_EQ(done.wait_for(10s), std::future_status::ready) << "the task waited for the blocked ones";
    EXPECT_EQ(runtime->block_on<int>([] { return 7; }), 7);
    gate.open();
}

TEST(AsyncRuntime, TheCeilingQueuesTasksUntilAWorkerIsFree) {
    AsyncRuntime runtime(1, 2);
    Gate gate;
    auto blocked = std::make_shared<std::atomic<int>>(0);
    for (int i = 0; i < 2; ++i) {
        runtime.spawn([waiter = gate.waiter(), blocked] {
            ++*blocked;
            waiter.wait();
        });
    }
    auto ran = std::make_shared<std::promise<void>>();
    auto done = ran->get_future();
    runtime.spawn([ran] { ran->set_value(); });
    // The two blocked tasks fill the ceiling of 2, so the third task stays queued for the whole
    // 300 ms.
    EXPECT_EQ(done.wait_for(300ms), std::future_status::timeout);
    gate.open();
    EXPECT_EQ(done.wait_for(10s), std::future_status::ready);
}

TEST(AsyncRuntime, ExtraWorkersEndWhenIdleAndNewOnesCome) {
    AsyncRuntime runtime(1, 8, 20ms);
    // Each round parks one task and needs a second task to run beside it; the sleep lets that
    // extra worker end, so the next round needs a new one.
    for (int round = 0; round < 3; ++round) {
        Gate gate;
        auto ran = std::make_shared<std::promise<void>>();
        auto done = ran->get_future();
        runtime.spawn([waiter = gate.waiter()] { waiter.wait(); });
        runtime.spawn([ran] { ran->set_value(); });
        EXPECT_EQ(done.wait_for(10s), std::future_status::ready) << round;
        gate.open();
        std::this_thread::sleep_for(60ms);  // longer than the idle time of an extra worker
    }
}

}  // namespace
}  // namespace zuva::platform
