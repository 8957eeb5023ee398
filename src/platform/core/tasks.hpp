#pragma once
// Work off the main thread: named threads of the application and its shared asynchronous run time.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "platform/base/result.hpp"
#include "platform/core/async_runtime.hpp"
#include "platform/core/handles.hpp"
#include "platform/core/threads.hpp"

namespace zuva::platform {

[[nodiscard]] Result<JoinHandle> spawn_app_thread(const ApplicationHandle& app,
                                                  std::optional<std::string> name,
                                                  std::optional<std::size_t> stack_size,
                                                  std::function<void()> body);
// Runs `task` on the shared asynchronous run time; returns at once.
void spawn_async_task(const ApplicationHandle& app, std::function<void()> task);

AsyncRuntime& async_runtime_of(const ApplicationHandle& app);

// Runs `work` on the shared asynchronous run time while the calling thread waits for its output.
template <typename T>
T block_on_async(const ApplicationHandle& app, std::function<T()> work) {
    return async_runtime_of(app).block_on<T>(std::move(work));
}

}  // namespace zuva::platform
