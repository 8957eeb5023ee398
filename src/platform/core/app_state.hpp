#pragma once
// What the application holds for its whole life. Internal to the platform layer.

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/async_runtime.hpp"
#include "platform/core/builder.hpp"
#include "platform/core/events.hpp"

namespace zuva::platform {

class AppState {
  public:
    AppState(const Backend& backend_in, EmbeddedContext context_in)
        : backend(backend_in), context(std::move(context_in)) {}

    // A copy: the caller's Backend value may be gone while detached threads still use the application.
    const Backend backend;
    const EmbeddedContext context;
    std::vector<std::unique_ptr<Extension>> extensions;
    CommandHandler command_handler;
    SetupHook setup_hook;
    std::vector<WindowEventListener> window_listeners;
    AsyncRuntime runtime{2};

    struct EventListener {
        EventId id;
        std::string name;
        std::shared_ptr<std::function<void(const std::string&)>> handler;
    };

    // Guards the registries below; never held while calling out.
    std::mutex mutex;
    std::map<std::string, WindowId, std::less<>> windows;
    std::map<std::string, TrayId, std::less<>> trays;
    std::vector<EventListener> listeners;
    EventId next_event_id = 1;
    // Pages' listeners: one application listener per window and event name, whatever number of
    // handlers the page keeps for it (the page fans a delivery out to its own handlers).
    // Each page handler id maps to the sequence number of its registration, so that a document's
    // end drops only what was registered before its successor's navigation started.
    struct PageListener {
        EventId core_id = 0;
        std::map<std::uint64_t, std::uint64_t> page_ids;
    };
    std::map<std::pair<std::string, std::string>, PageListener> page_listeners;
    std::uint64_t next_page_listener_seq = 1;
    // Per window: the first sequence number of registrations made after its last navigation start.
    std::map<std::string, std::uint64_t, std::less<>> page_listener_cut;
    std::atomic<bool> exiting{false};
};

}  // namespace zuva::platform
